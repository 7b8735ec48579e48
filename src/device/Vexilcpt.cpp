/*
 * Runs one still capture as a single sequence that holds the command link. PrepareDevice has the
 * device take the still and polls until it is no longer busy, and EnterTransferMode and
 * SetTransferRate move the device and the port to the picture-transfer protocol. A CaptTh thread
 * is then started, and the calling thread serves messages until CaptureDoneEvent is signalled,
 * after which it reads CaptureResult. ReceiveStillPicture requests packets, ReceivePacket gathers
 * each one and ParsePacket stores its blocks, and the end packet leads to a DV or YUV file. Once
 * the switch has been requested, the device and the port go back to the control link before the
 * lock is released.
 */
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

// CaptureStill reads this after the thread has ended: 0 means the picture did not arrive or was
// not written.
volatile BYTE CaptureResult = 0;
HANDLE CaptureDoneEvent = nullptr;
VexilCpt* g_VexilCpt = nullptr;

// Creates the auto-reset done event once for the whole program, and sets data_ as the StillCapture
// context only when no context is set yet.
VexilCpt::VexilCpt(CVexilIO& link, VexilVtr* deck) : link_(link), deck_(deck), sptp_(link) {
    if (!CaptureDoneEvent)
        CaptureDoneEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    // The DV frame rebuild reads this context.
    if (!StillCapture)
        StillCapture = &data_;
}

// Clears StillCapture only while it still points at this object's data, so a context that someone
// else set is left in place.
VexilCpt::~VexilCpt() {
    if (StillCapture == &data_)
        StillCapture = nullptr;
}

// The folder must end with a backslash, so that the folder plus "temp.yuv" names a file inside
// that folder.
std::string VexilCpt::Path(const char* name) const {
    return setup_.programFolder + name;
}

// Does nothing when no progress window is set. SendMessage returns only after that window has
// handled the message.
void VexilCpt::SendToProgress(UINT msg, WPARAM w, LPARAM l) {
    if (setup_.progressWindow)
        SendMessageA(setup_.progressWindow, msg, w, l);
}

// A null flag never asks for a stop, and among the flag's values only 1 does.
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
    // Without a language object the text is empty, so a generic error shows only its bracketed
    // code.
    std::string text = g_Lang ? g_Lang->GetText(key) : std::string();
    // The code is appended in decimal. For example, ccReceiveFailed (0x90) ends in "[144]" and
    // ccEnterFailed (0x84) ends in "[132]".
    if (code != ccNoSignal && code != ccNotReady)
        text += "[" + std::to_string(code) + "]";
    return text;
}

// Sent once with Transact, with no retry and no check of the result or the status.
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
    // Cleared for each capture, so the cleanup below switches back only if this capture sent the
    // switch request.
    sptpRequested_ = false;
    const int prepared = PrepareDevice();
    if (prepared != PrepareReady) {
        // The device said it has no picture to take, or it refused or never
        // got ready.
        code = prepared == PrepareAbandoned ? ccNoSignal : ccNotReady;
    } else {
        // caption_ is a member, so the pointer passed as WPARAM points at text that stays alive
        // while the capture runs.
        caption_ = g_Lang ? g_Lang->GetText("MSG_FSTRANS") : std::string();
        SendToProgress(WM_WAITOPEN, reinterpret_cast<WPARAM>(&caption_), 7);
        ProcessPendingMessages();
        if (!EnterTransferMode()) {
            code = ccEnterFailed;
        } else if (!SetTransferRate()) {
            code = ccRateFailed;
        } else {
            // Reset before the thread starts, so a signal left over from an earlier capture cannot
            // end this wait at once.
            ResetEvent(CaptureDoneEvent);
            auto* thread = new CaptTh(*this);
            thread->Start();
            // Serves messages in 20 ms steps and polls the event with a zero timeout, so this
            // thread's windows keep responding during the transfer.
            for (;;) {
                WaitPumping(20);
                if (WaitForSingleObject(CaptureDoneEvent, 0) == WAIT_OBJECT_0)
                    break;
            }
            // Freed only once the thread has returned.
            thread->WaitFor();
            delete thread;
            // A zero result is told apart by the stop flag: a user stop gives ccStopped, and
            // anything else gives ccReceiveFailed.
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
            // Sent in the control protocol only after LeaveTransferMode has put the port back on
            // the control link.
            link_.SetCommand(captureID_, CaptureCommandTable[crAfterTransfer]);
            link_.TransactRetry(Tries);
        } else {
            // The device was never asked to switch, so only the port is set back to the control
            // link.
            link_.SetupControlLink();
        }
    }
    // Runs on every path, including a failed preparation, so the progress window closes before the
    // link lock is released.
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

// After the still command, bit 0 of reply byte 4 means the still was abandoned. During the status
// senses, bit 1 of byte 4 means busy; the sense runs up to 202 times, each time with up to 5
// tries.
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
    // The time code is taken before the deck is paused or stopped, so it records the position at
    // the moment of the still.
    MakeTimecodePack();
    // Without a selected deck record, nothing is paused or stopped.
    if (!setup_.deck)
        return PrepareReady;
    // Type A and Type B models are paused with one deck-table frame sent to the capture ID. Other
    // decks are stopped through the deck controller.
    if (VexilSys::IsModelTypeA(*setup_.deck) || VexilSys::IsModelTypeB(*setup_.deck)) {
        link_.SetCommand(captureID_, DeckCommandTable[drPause]);
        link_.Transact();
    } else if (deck_) {
        deck_->SendCommand(dmStop, true);
    }
    return PrepareReady;
}

// Without a deck, the pack is built from 0 frames at 30 with an unknown mode.
void VexilCpt::MakeTimecodePack() {
    if (deck_)
        ::MakeTimecodePack(deck_->Frames(), deck_->Fps(), deck_->DeckModeValue(),
                           data_.TimecodePack);
    else
        ::MakeTimecodePack(0, 30, dmUnknown, data_.TimecodePack);
}

// Three exchanges must succeed in order. sptpRequested_ is set only after the broadcast, so the
// cleanup knows that the device may already have switched.
bool VexilCpt::EnterTransferMode() {
    link_.SetCommand(captureID_, CaptureCommandTable[crEnterTransfer]);
    if (!link_.TransactRetry(Tries))
        return false;
    link_.SetCommand(BroadcastID, CaptureCommandTable[crBroadcast]);
    // Must come after SetCommand, because SetCommand rewrites frame bytes 3 to 9.
    link_.SetFrameByte(5, 0x03);
    // ID 127 is not an answering ID, so rcOk here only means that the write went out.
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

// The device is told the new rate first in the transfer protocol. The port changes its own baud
// rate only after the device acknowledges.
bool VexilCpt::SetTransferRate() {
    const TransferRate rate = TransferRateFor(setup_.baudRate);
    // Set even when the rate change fails. ReceivePacket divides IdleLimitMs by this value and
    // sleeps this long between reads.
    pollInterval_ = rate.pollMs;
    sptp_.BuildFrame(captureID_, rate.row);
    return sptp_.SendFrameRetry(Tries) && link_.SetBaudRate(rate.baud);
}

// Always returns true. Release runs only if UseTransferLine managed to occupy the line.
bool VexilCpt::LeaveTransferMode() {
    sptp_.BuildFrame(captureID_, srEnd);
    const bool accepted = sptp_.SendFrameRetry(1);
    // The port goes back to the control link before any wait, whether or not the end frame was
    // acknowledged.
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

// Clears the block-order tracking and the fill count, so nothing from an earlier transfer counts
// toward this one.
void VexilCpt::BeginTransfer() {
    picture_.Begin();
    data_.FillCount = 0;
}

BYTE VexilCpt::ReceiveStillPicture() {
    BeginTransfer();
    sptp_.BuildFrame(captureID_, srStart);
    if (!sptp_.SendFrameRetry(Tries))
        return 0;
    // The first packet gets a longer read constant (5000). The later packets get 4000, which is
    // set at the end of each pass.
    link_.SetTimeouts(FirstReadConstant);
    SendToProgress(WM_WAITSTOPENABLE, 1, 0);
    ProcessPendingMessages();
    // Tells ReceivePacket to send no request for the first packet, because the start frame already
    // asked for it.
    firstPacket_ = 1;
    BYTE result = 0;
    for (;;) {
        if (!ReceivePacket())
            break;
        const PacketHeader& header = picture_.Header();
        if (header.total != 0)
            SendToProgress(WM_WAITPROGRESS,
                           static_cast<WPARAM>(uint64_t(data_.FillCount) * 100 / header.total), 0);
        ProcessPendingMessages();
        if (header.end == 0x17) {
            // Bit 0x40 of the header flags selects DV data. Otherwise the picture is written as
            // YUV.
            const bool dv = (header.flags & 0x40) != 0;
            // Every byte the header announced must have come (for DV data,
            // exactly those).
            const bool written =
                picture_.Complete(data_.FillCount) && (dv ? WriteDvfFile() : WriteYuvFile());
            if (written) {
                // WPARAM tells the main window the format: 0 for temp.dvf, 1 for temp.yuv.
                SendMessageA(setup_.mainWindow, WM_CAPTUREDONE, dv ? 0 : 1, 0);
                ProcessPendingMessages();
                WaitPumping(AfterFileMs);
                result = 1;
            }
            // The end packet ends the loop whether or not the file was written. When the file was
            // not written, result stays 0.
            break;
        }
        if (StopRequested())
            break;
        link_.SetTimeouts(NextReadConstant);
    }
    // Restores the port's transfer read constant and drops leftover input on every way out of the
    // loop.
    link_.SetTimeouts(CComm::TransferReadConstant);
    link_.Purge();
    return result;
}

// Makes up to 4 attempts. After the first packet, attempt 0 requests srNext, and each retry waits
// 1000 ms, drops input and requests srAgain. An attempt succeeds only when the 5-byte lead ends in
// 01, the body gathers without failure and ParsePacket accepts it.
bool VexilCpt::ReceivePacket() {
    // The idle limit counted in polls. For example, 500 ms at a 10 ms poll interval gives 50.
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
        // Tells the parser whether this packet answers an again request.
        picture_.SetAgainRequested(attempt > 0);
        firstPacket_ = 0;
        WaitPumping(PacketDelayMs);
        // Cleared so that bytes left from an earlier packet cannot be taken for this packet's
        // bytes.
        std::memset(receiveArea_, 0, sizeof receiveArea_);
        // A short lead, or a byte 4 other than 01, uses up this attempt without gathering.
        if (!link_.ReadExact(receiveArea_, 5) || receiveArea_[4] != 0x01)
            continue;
        PacketGather gather(idleLimit);
        bool failed = false;
        // While the body is gathered, read timeouts use the poll interval. ReceiveStillPicture
        // sets them again after each packet.
        link_.SetTimeouts(pollInterval_);
        for (;;) {
            const int got = link_.ReadAvailable(receiveArea_ + gather.Count(), gather.Room());
            // A set error flag is reset to 0 and fails this attempt.
            if (setup_.errorFlag && *setup_.errorFlag == 1) {
                *setup_.errorFlag = 0;
                failed = true;
            }
            if (got < 0 || failed) {
                failed = true;
                break;
            }
            const PacketGather::Step step = gather.Took(got, got > 0 && link_.BufferFull());
            if (step == PacketGather::gsOverflow) {
                failed = true; // more than any packet can hold: not a packet of ours
                break;
            }
            if (step == PacketGather::gsComplete)
                break;
            Sleep(static_cast<DWORD>(pollInterval_));
        }
        const int count = gather.Count();
        // Input is dropped after every gather, whether it succeeded or not, before the next
        // request.
        link_.Purge();
        if (setup_.diagnostic)
            DumpToFile("pct2.dat", receiveArea_, count);
        if (failed)
            continue;
        // Set only for packets gathered without failure, because ParsePacket reads the area up to
        // this count.
        receivedCount_ = count;
        if (ParsePacket())
            return true;
    }
    return false;
}

// Parse stores the packet's blocks in ImageBuffer and advances FillCount and DataFlags. Only pvOk
// counts as a received packet.
bool VexilCpt::ParsePacket() {
    const PacketVerdict verdict =
        picture_.Parse(receiveArea_, receivedCount_, data_.ImageBuffer.data(),
                       data_.ImageBuffer.size(), data_.FillCount, data_.DataFlags);
    if (verdict == pvBadPayload && setup_.diagnostic) {
        // The payload dump is cut to one block of the size given by the header's flags.
        const int B = SptpPicture::BlockSize(picture_.Header().flags);
        const int bytes = picture_.PayloadBytes();
        DumpToFile("err_pct.dat", receiveArea_, receivedCount_);
        DumpToFile("err_dat.dat", picture_.Payload(), bytes > B ? B : bytes);
    }
    return verdict == pvOk;
}

// The sequence count implied by the fill count must match the frame's own count. For example, a
// fill of 144000 implies 12 sequences and 120000 implies 10.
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
        // Closed before the status is checked, so a failed decode does not leave the handle open.
        dv::DvClose(h);
        if (status != dv::DvOk)
            return false;
    }
    const std::string path = Path("temp.dvf");
    const bool written =
        WriteDvStill(path, data_.DvFrameBuffer.data(), data_.DvFrameBuffer.size(), sequences);
    if (!written) {
        DeleteFileA(path.c_str()); // no half-written still is left for anyone
        return false;
    }
    ProcessPendingMessages();
    return WaitForFile(path);
}

bool VexilCpt::WriteYuvFile() {
    const PacketHeader& h = picture_.Header();
    // A total of 0, or one larger than the image buffer, is refused, so the write never reads past
    // the buffer.
    if (h.total == 0 || h.total > data_.ImageBuffer.size())
        return false;
    const std::string path = Path("temp.yuv");
    uint8_t header[YuvHeaderSize] = {'Y', 'U', 'V', '0'};
    const uint32_t values[3] = {h.total, h.width, h.height};
    // Each value is stored in 4 little-endian bytes after "YUV0". For example, a width of 720 is
    // stored as D0 02 00 00.
    for (int v = 0; v < 3; ++v)
        for (int i = 0; i < 4; ++i)
            header[4 + 4 * v + i] = static_cast<uint8_t>(values[v] >> (8 * i));
    bool ok;
    {
        // The inner scope ends the file object before the file is deleted or waited for.
        CaptureFile f;
        ok = f.Create(path) && f.Write(header, YuvHeaderSize) &&
             f.Write(data_.ImageBuffer.data(), h.total);
    }
    if (!ok) {
        DeleteFileA(path.c_str());
        return false;
    }
    return WaitForFile(path);
}

// For a zero or negative count the file is still created, but nothing is written to it.
void VexilCpt::DumpToFile(const char* name, const void* bytes, int count) {
    CaptureFile f;
    if (f.Create(Path(name)) && count > 0)
        f.Write(bytes, static_cast<uint32_t>(count));
}
