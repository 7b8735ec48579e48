#include "device/Vexilcpt.h"

#include "device/Cptth.h"
#include "device/Defvtrcmd.h"
#include "dv/DvDecoder.h"
#include "engine/Dv_file.h"
#include "engine/Image.h"
#include "engine/Lang.h"
#include "engine/Messages.h"
#include "engine/Yuv_file.h"

#include <cstring>
#include <vector>

volatile BYTE CaptureResult = 0;
HANDLE CaptureDoneEvent = nullptr;
VexilCpt* g_VexilCpt = nullptr;

VexilCpt::VexilCpt(CVexilIO& link, VexilVtr* deck) : link_(link), deck_(deck), sptp_(link) {
    if (!CaptureDoneEvent)
        CaptureDoneEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    // The DV frame rebuild reads this context.
    if (!StillCapture)
        StillCapture = &data_;
}

VexilCpt::~VexilCpt() {
    if (StillCapture == &data_)
        StillCapture = nullptr;
}

std::string VexilCpt::Path(const char* name) const {
    return setup_.programFolder + name;
}

void VexilCpt::SendToProgress(UINT msg, WPARAM w, LPARAM l) {
    if (setup_.progressWindow)
        SendMessageA(setup_.progressWindow, msg, w, l);
}

bool VexilCpt::StopRequested() const {
    return setup_.stopFlag && *setup_.stopFlag == 1;
}

std::string CaptureMessage(int code) {
    const char* key = nullptr;
    switch (code) {
    case ccOk:
    case ccStopped:
        return std::string();
    case ccNoSignal:
        key = "MSG_NOSIG";
        break;
    case ccNotReady:
        key = "MSG_CANTCPT";
        break;
    default:
        key = "MSG_COMERR";
        break;
    }
    std::string text = g_Lang ? g_Lang->GetText(key) : std::string();
    if (code != ccNoSignal && code != ccNotReady)
        text += "[" + std::to_string(code) + "]";
    return text;
}

void VexilCpt::SendPreCapture() {
    link_.SetCommand(captureID_, CaptureCommandTable[crPreCapture]);
    link_.Transact();
}

int VexilCpt::CaptureStill() {
    // The whole capture is one sequence on the line: other threads' frames
    // wait, and none can come between its steps.
    if (!link_.LockLink())
        return ccNotReady;
    int code = ccOk;
    sptpRequested_ = false;
    const int prepared = PrepareDevice();
    if (prepared != PrepareReady) {
        // The device said it has no picture to take, or it refused or never
        // got ready.
        code = prepared == PrepareAbandoned ? ccNoSignal : ccNotReady;
    } else {
        caption_ = g_Lang ? g_Lang->GetText("MSG_FSTRANS") : std::string();
        SendToProgress(WM_WAITOPEN, reinterpret_cast<WPARAM>(&caption_), 7);
        ProcessPendingMessages();
        if (!EnterTransferMode()) {
            code = ccEnterFailed;
        } else if (!SetTransferRate()) {
            code = ccRateFailed;
        } else {
            ResetEvent(CaptureDoneEvent);
            auto* thread = new CaptTh(*this);
            thread->Start();
            for (;;) {
                WaitPumping(20);
                if (WaitForSingleObject(CaptureDoneEvent, 0) == WAIT_OBJECT_0)
                    break;
            }
            // Freed only once the thread has returned.
            thread->WaitFor();
            delete thread;
            if (CaptureResult == 0)
                code = StopRequested() ? ccStopped : ccReceiveFailed;
            SendToProgress(WM_WAITSTOPENABLE, 0, 0);
            ProcessPendingMessages();
        }
        // Whatever failed once the device may be in transfer mode, device
        // and port go back to the control link.
        if (sptpRequested_) {
            // The device may have switched although its answer went wrong:
            // it is told to leave in its own protocol.
            if (code == ccEnterFailed)
                UseTransferLine();
            LeaveTransferMode();
            link_.SetCommand(captureID_, CaptureCommandTable[crAfterTransfer]);
            link_.TransactRetry(Tries);
        } else {
            link_.SetupControlLink();
        }
    }
    SendToProgress(WM_WAITCLOSE, 0, 0);
    ProcessPendingMessages();
    link_.UnlockLink();
    return code;
}

void VexilCpt::UseTransferLine() {
    // From now until the control link is back, the line speaks the transfer
    // protocol: this thread's message handlers that want to send control
    // frames meanwhile are refused.
    if (!occupied_)
        occupied_ = link_.Occupy();
    link_.SetupTransferLink();
}

int VexilCpt::PrepareDevice() {
    link_.SetCommand(captureID_, CaptureCommandTable[crTakeStill]);
    if (!link_.TransactRetry(Tries))
        return PrepareNotReady; // a refused or unanswered still is no capture
    if (link_.Reply()[4] & 1)
        return PrepareAbandoned;
    bool ready = false;
    for (int sense = 0; sense < BusySenses; ++sense) {
        link_.SetCommand(captureID_, CaptureCommandTable[crStatusSense]);
        if (!link_.TransactRetry(SenseTries))
            return PrepareNotReady;
        if (!(link_.Reply()[4] & 2)) {
            ready = true;
            break;
        }
    }
    if (!ready)
        return PrepareNotReady;
    MakeTimecodePack();
    if (!setup_.deck)
        return PrepareReady;
    if (VexilSys::IsModelTypeA(*setup_.deck) || VexilSys::IsModelTypeB(*setup_.deck)) {
        link_.SetCommand(captureID_, DeckCommandTable[drPause]);
        link_.Transact();
    } else if (deck_) {
        deck_->SendCommand(dmStop, true);
    }
    return PrepareReady;
}

void VexilCpt::MakeTimecodePack() {
    int f = 30, a = 0;
    if (deck_) {
        f = deck_->Fps();
        a = deck_->Frames() + (deck_->DeckModeValue() == dmPlay ? 6 : 0);
    }
    // Before zero there is no time to tell: the pack then says zero. Hours
    // stop at 39, the most two BCD digits under the pack's flag bits hold.
    if (a < 0)
        a = 0;
    if (a > 40 * 3600 * f - 1)
        a = 40 * 3600 * f - 1;
    auto bcd = [](int v) { return static_cast<uint8_t>((v / 10) << 4 | (v % 10)); };
    uint8_t* p = data_.TimecodePack;
    p[0] = 0x13;
    p[1] = bcd(a % f) | 0xC0;
    p[2] = bcd((a % (60 * f)) / f) | 0x80;
    p[3] = bcd((a % (3600 * f)) / (60 * f)) | 0x80;
    p[4] = bcd(a / (3600 * f)) | 0xC0;
}

bool VexilCpt::EnterTransferMode() {
    link_.SetCommand(captureID_, CaptureCommandTable[crEnterTransfer]);
    if (!link_.TransactRetry(Tries))
        return false;
    link_.SetCommand(BroadcastID, CaptureCommandTable[crBroadcast]);
    link_.SetFrameByte(5, 0x03);
    if (link_.Transact() != rcOk)
        return false;
    // From here on the device may be speaking the transfer protocol.
    sptpRequested_ = true;
    link_.SetCommand(captureID_, CaptureCommandTable[crSwitchToSptp]);
    if (!link_.TransactRetry(Tries))
        return false;
    UseTransferLine();
    WaitPumping(50);
    return true;
}

bool VexilCpt::SetTransferRate() {
    const TransferRate rate = TransferRateFor(setup_.baudRate);
    pollInterval_ = rate.pollMs;
    sptp_.BuildFrame(captureID_, rate.row);
    return sptp_.SendFrameRetry(Tries) && link_.SetBaudRate(rate.baud);
}

bool VexilCpt::LeaveTransferMode() {
    sptp_.BuildFrame(captureID_, srEnd);
    const bool accepted = sptp_.SendFrameRetry(1);
    link_.SetupControlLink();
    // A device that did not hear it ends the transfer by itself meanwhile.
    if (!accepted)
        WaitPumping(UnackedLeaveMs);
    if (occupied_) {
        link_.Release();
        occupied_ = false;
    }
    return true;
}

void VexilCpt::BeginTransfer() {
    blocksTaken_ = 0;
    data_.FillCount = 0;
    totalSize_ = 0;
    againRequested_ = false;
}

BYTE VexilCpt::ReceiveStillPicture() {
    BeginTransfer();
    sptp_.BuildFrame(captureID_, srStart);
    if (!sptp_.SendFrameRetry(Tries))
        return 0;
    link_.SetTimeouts(FirstReadConstant);
    SendToProgress(WM_WAITSTOPENABLE, 1, 0);
    ProcessPendingMessages();
    firstPacket_ = 1;
    BYTE result = 0;
    for (;;) {
        if (!ReceivePacket())
            break;
        if (totalSize_ != 0)
            SendToProgress(WM_WAITPROGRESS,
                           static_cast<WPARAM>(uint64_t(data_.FillCount) * 100 / totalSize_), 0);
        ProcessPendingMessages();
        if (endByte_ == 0x17) {
            const bool dv = (dataFlags_ & 0x40) != 0;
            bool written = false;
            if (dv) {
                written = uint32_t(data_.FillCount) == totalSize_ && WriteDvfFile();
            } else {
                // Every byte the header announced must have come.
                written = uint32_t(data_.FillCount) >= totalSize_ && WriteYuvFile();
            }
            if (written) {
                SendMessageA(setup_.mainWindow, WM_CAPTUREDONE, dv ? 0 : 1, 0);
                ProcessPendingMessages();
                WaitPumping(AfterFileMs);
                result = 1;
            }
            break;
        }
        if (StopRequested())
            break;
        link_.SetTimeouts(NextReadConstant);
    }
    link_.SetTimeouts(CComm::TransferReadConstant);
    link_.Purge();
    return result;
}

bool VexilCpt::ReceivePacket() {
    const int idleLimit = static_cast<int>(IdleLimitMs) / pollInterval_;
    for (int attempt = 0; attempt < PacketAttempts; ++attempt) {
        if (!firstPacket_) {
            if (attempt == 0) {
                sptp_.BuildFrame(captureID_, srNext);
            } else {
                WaitPumping(AgainDelayMs);
                link_.Purge();
                sptp_.BuildFrame(captureID_, srAgain);
            }
            sptp_.SendFrame();
        }
        againRequested_ = attempt > 0;
        firstPacket_ = 0;
        WaitPumping(PacketDelayMs);
        std::memset(receiveArea_, 0, sizeof receiveArea_);
        if (!link_.ReadExact(receiveArea_, 5) || receiveArea_[4] != 0x01)
            continue;
        int count = 5;
        int idlePolls = 0;
        bool failed = false;
        link_.SetTimeouts(pollInterval_);
        for (;;) {
            const int got = link_.ReadAvailable(receiveArea_ + count, ReceiveAreaSize - count);
            if (setup_.errorFlag && *setup_.errorFlag == 1) {
                *setup_.errorFlag = 0;
                failed = true;
            }
            if (got < 0 || failed) {
                failed = true;
                break;
            }
            if (got > 0) {
                idlePolls = 0;
                count += got;
                // More than any packet can hold: not a packet of ours.
                if (link_.BufferFull() || count >= ReceiveAreaSize) {
                    failed = true;
                    break;
                }
            } else {
                if (count > DvBlock && idlePolls >= 1)
                    break;
                if (++idlePolls > idleLimit)
                    break;
            }
            Sleep(static_cast<DWORD>(pollInterval_));
        }
        link_.Purge();
        if (setup_.diagnostic)
            DumpToFile("pct2.dat", receiveArea_, count);
        if (failed)
            continue;
        receivedCount_ = count;
        if (ParsePacket())
            return true;
    }
    return false;
}

namespace {

// Takes bytes from in[pos..end) undoubling DLEs until want bytes are out
// (or the input ends); returns the position after the last byte taken.
int Undouble(const uint8_t* in, int pos, int end, uint8_t* out, int want, int& got) {
    bool open = false;
    got = 0;
    while (pos < end && got < want) {
        const uint8_t b = in[pos++];
        if (b == 0x10 && !open) {
            open = true;
            continue;
        }
        open = false;
        out[got++] = b;
    }
    return pos;
}

} // namespace

bool VexilCpt::ParsePacket() {
    const int n = receivedCount_;
    if (n < MinPacket || n > ReceiveAreaSize)
        return false;
    const uint8_t end = receiveArea_[n - 3];
    if (end != 0x03 && end != 0x17)
        return false;
    uint8_t h[14];
    int got = 0;
    int pos = Undouble(receiveArea_, 5, n - 5, h, 14, got);
    if (got != 14)
        return false;
    const uint16_t block = static_cast<uint16_t>(h[0] << 8 | h[1]);
    const uint32_t total = uint32_t(h[3]) << 24 | uint32_t(h[4]) << 16 | uint32_t(h[5]) << 8 | h[6];
    const uint8_t flags = h[7];
    blockNumber_ = block;
    headerByte2_ = h[2];
    totalSize_ = total;
    dataFlags_ = flags;
    headerBytes89_[0] = h[8];
    headerBytes89_[1] = h[9];
    width_ = static_cast<uint16_t>(h[10] << 8 | h[11]);
    height_ = static_cast<uint16_t>(h[12] << 8 | h[13]);
    endByte_ = end;
    pos += 2;

    const int B = (flags & 0x40) ? DvBlock : YuvBlock;
    uint8_t payload[YuvBlock + 1];
    int bytes = 0;
    // One byte more than a block is read, so an overlong payload shows.
    Undouble(receiveArea_, pos, n - 4, payload, B + 1, bytes);
    bool good = bytes == B;
    // Sizes and numbers from the device are bounded: the picture must fit the
    // image buffer, and its blocks come in order: the next one, or the last
    // one again when it was asked for again. A skipped block would leave
    // bytes of an earlier capture in the picture.
    const size_t capacity = data_.ImageBuffer.size();
    if (good && (total == 0 || total > capacity || (size_t(block) + 1) * B > capacity))
        good = false;
    if (good && blocksTaken_ > 0 && (total != transferTotal_ || flags != transferFlags_))
        good = false;
    const bool next = block == blocksTaken_;
    const bool again = againRequested_ && blocksTaken_ > 0 && block == blocksTaken_ - 1;
    if (good && !next && !again)
        good = false;
    if (!good) {
        if (setup_.diagnostic) {
            DumpToFile("err_pct.dat", receiveArea_, n);
            DumpToFile("err_dat.dat", payload, bytes > B ? B : bytes);
        }
        return false;
    }
    std::memcpy(data_.ImageBuffer.data() + size_t(block) * B, payload, B);
    data_.FillCount = (block + 1) * B;
    data_.DataFlags = flags;
    transferTotal_ = total;
    transferFlags_ = flags;
    if (next)
        ++blocksTaken_;
    return true;
}

bool VexilCpt::WriteDvfFile() {
    if (!BuildDvFrame(data_))
        return false;
    const int sequences = data_.FillCount >= TwelveSequenceFill ? 12 : 10;
    if (sequences != data_.FrameSequences)
        return false;
    // The frame is judged by the decoder as the album will read it (each
    // sequence without its header block): a frame it refuses is no picture.
    {
        std::vector<uint8_t> frame(data_.DvFrameBuffer.begin(),
                                   data_.DvFrameBuffer.begin() + sequences * DvSequenceBytes);
        for (int s = 0; s < sequences; ++s)
            std::memset(frame.data() + s * DvSequenceBytes, 0, 80);
        const bool pal = sequences == 12;
        dv::DvHandle h = dv::DvOpen(pal ? 1 : 0);
        if (!h)
            return false;
        const int height = pal ? 576 : 480;
        uint32_t size = dv::DvImageSize(dv::DvWidth, height);
        std::vector<uint8_t> pixels(size);
        dv::DvParams params;
        params.Height = height;
        const dv::DvStatus status =
            dv::DvDecode(h, frame.data(), pal ? dv::DvFrameSize625 : dv::DvFrameSize525,
                         pixels.data(), &size, &params);
        dv::DvClose(h);
        if (status != dv::DvOk)
            return false;
    }
    const std::string path = Path("temp.dvf");
    const bool written = WriteDvStill(path, data_.DvFrameBuffer.data(), data_.DvFrameBuffer.size(),
                                      sequences);
    if (!written) {
        DeleteFileA(path.c_str()); // no half-written still is left for anyone
        return false;
    }
    ProcessPendingMessages();
    return WaitForFile(path);
}

bool VexilCpt::WriteYuvFile() {
    if (totalSize_ == 0 || totalSize_ > data_.ImageBuffer.size())
        return false;
    const std::string path = Path("temp.yuv");
    uint8_t header[YuvHeaderSize] = {'Y', 'U', 'V', '0'};
    const uint32_t values[3] = {totalSize_, width_, height_};
    for (int v = 0; v < 3; ++v)
        for (int i = 0; i < 4; ++i)
            header[4 + 4 * v + i] = static_cast<uint8_t>(values[v] >> (8 * i));
    bool ok;
    {
        CaptureFile f;
        ok = f.Create(path) && f.Write(header, YuvHeaderSize) &&
             f.Write(data_.ImageBuffer.data(), totalSize_);
    }
    if (!ok) {
        DeleteFileA(path.c_str());
        return false;
    }
    return WaitForFile(path);
}

void VexilCpt::DumpToFile(const char* name, const void* bytes, int count) {
    CaptureFile f;
    if (f.Create(Path(name)) && count > 0)
        f.Write(bytes, static_cast<uint32_t>(count));
}
