#include "device/Vexilio.h"

#include <cstring>

// clang-format off
const uint8_t DeckCommandTable[DeckCommandCount][CommandBytes] = {
    {0x08, 0x4E, 0x20}, {0x08, 0x44, 0x60}, {0x08, 0x44, 0x65}, {0x08, 0x44, 0x75},
    {0x08, 0x43, 0x75}, {0x08, 0x43, 0x6D}, {0x08, 0x43, 0x20}, {0x08, 0x43, 0x24},
    {0x08, 0x43, 0x21}, {0x08, 0x43, 0x25}, {0x08, 0x42, 0x6D}, {0x08, 0x42, 0x70},
    {0x08, 0x41, 0x60}, {0x48, 0x4E, 0x20}, {0x08, 0x43, 0x65}, {0x48, 0x46, 0x75, 0x01},
    {0x48, 0x46, 0x65, 0x01}, {0x48, 0x51, 0x75}, {0x48, 0x52, 0x20}, {0x0E, 0x4E, 0x20},
    {0x48, 0x53, 0x70}, {0x3E, 0x40, 0x70}, {0x3E, 0x40, 0x60}, {0x7C, 0x40, 0x60},
    {0x7C, 0x40, 0x70}, {0x7C, 0x41, 0xFF}, {0x7C, 0x49, 0x00}, {0x7C, 0x43, 0x60},
    {0x7C, 0x43, 0x70}, {0x7C, 0x44, 0xFF, 0xFF, 0xFF, 0xFF}, {0x7C, 0x4C, 0x00},
    {0x7C, 0x4D, 0x00}, {0x7C, 0x4E, 0x20}, {0x7C, 0x48, 0x20}, {0x3E, 0x4E, 0x20},
    {0x7C, 0x45, 0x00},
};

const uint8_t CaptureCommandTable[CaptureCommandCount][CommandBytes] = {
    {0x16, 0x4E, 0x20}, {0x16, 0x42, 0x71}, {0x7C, 0x70, 'S', 'P', 'T', 'P', '1'},
    {0x7C, 0x4F, 0x01}, {0x7C, 0x56, 0x70}, {0x18, 0x49, 0x60}, {0x16, 0x4C, 0x60},
};
// clang-format on

CVexilIO* g_VexilIO = nullptr;
volatile LONG LinkBusyFlag = 0;

bool TryClaimLink() {
    return InterlockedCompareExchange(&LinkBusyFlag, 1, 0) == 0;
}

bool ClaimLink(DWORD waitMs) {
    const DWORD start = GetTickCount();
    while (!TryClaimLink()) {
        if (GetTickCount() - start >= waitMs)
            return false;
        WaitPumping(10);
    }
    return true;
}

void ReleaseLink() {
    InterlockedExchange(&LinkBusyFlag, 0);
}

uint8_t VexilChecksum(const uint8_t* bytes, int count) {
    unsigned sum = 0;
    for (int i = 0; i < count; ++i)
        sum += bytes[i];
    return static_cast<uint8_t>((0u - sum) & 0x7F);
}

CVexilIO::CVexilIO() {
    linkLock_ = CreateMutexA(nullptr, FALSE, nullptr);
}

CVexilIO::~CVexilIO() {
    if (linkLock_)
        CloseHandle(linkLock_);
}

CVexilIO::ThreadState& CVexilIO::State() {
    std::lock_guard<std::mutex> guard(statesLock_);
    return states_[GetCurrentThreadId()];
}

const uint8_t* CVexilIO::Frame() {
    return State().frame;
}
const uint8_t* CVexilIO::Reply() {
    return State().reply;
}
int CVexilIO::Result() {
    return State().result;
}

bool CVexilIO::LockLink(DWORD waitMs) {
    if (State().inExchange)
        return false; // a handler that runs inside this thread's exchange
    return WaitHandlePumping(linkLock_, waitMs);
}

bool CVexilIO::Occupy(DWORD waitMs) {
    if (!LockLink(waitMs))
        return false;
    ++State().inExchange;
    return true;
}

void CVexilIO::Release() {
    --State().inExchange;
    UnlockLink();
}

bool CVexilIO::InExchange() {
    return State().inExchange != 0;
}

void CVexilIO::UnlockLink() {
    ReleaseMutex(linkLock_);
}

void CVexilIO::SetCommand(int id, const uint8_t* row) {
    ThreadState& s = State();
    s.frame[2] = static_cast<uint8_t>(id);
    std::memcpy(s.frame + 3, row, CommandBytes);
}

void CVexilIO::SetFrameByte(int index, uint8_t value) {
    if (index >= 0 && index < FrameBytes)
        State().frame[index] = value;
}

int CVexilIO::Transact() {
    ThreadState& s = State();
    const uint8_t id = s.frame[2];
    if (id == 0 || id > 0x7F) {
        s.result = rcBadID;
        return s.result;
    }
    if (!LockLink()) {
        s.result = rcNotSent;
        return s.result;
    }
    s.result = TransactLocked(s);
    UnlockLink();
    return s.result;
}

int CVexilIO::TransactLocked(ThreadState& s) {
    ++s.inExchange;
    exchangeFlag_ = 1;
    int result = rcOk;
    s.frame[0] = 0xFF;
    s.frame[1] = 0xFF;
    s.frame[10] = VexilChecksum(s.frame, 10);

    // Pacing: after a frame without a complete reply the next one waits until
    // 80 ms have passed since it was sent.
    for (;;) {
        const DWORD now = GetTickCount();
        if (now < lastSendTick_ || now - lastSendTick_ >= PacingMs)
            break;
        ProcessPendingMessages();
        Sleep(10);
    }

    // A reply that arrived after its exchange gave up would be read as the
    // answer to this frame (and every later reply one frame late): the
    // device never speaks unasked on the control link, so what waits now is
    // dropped.
    if (handle_)
        PurgeComm(handle_, PURGE_RXCLEAR);
    lastSendTick_ = GetTickCount();
    const bool written = Write(s.frame, FrameBytes);
    ProcessPendingMessages();
    if (!written) {
        result = rcNotSent;
    } else if (s.frame[2] < 100) {
        uint8_t reply[FrameBytes];
        if (!ReadExact(reply, FrameBytes)) {
            std::memset(s.reply, 0, FrameBytes);
            result = rcNoReply;
        } else {
            lastSendTick_ = 0;
            if (reply[0] != 0xFC || reply[1] != 0xFF) {
                std::memset(s.reply, 0, FrameBytes);
                result = rcBadHeader;
            } else if (VexilChecksum(reply, 10) != reply[10]) {
                std::memset(s.reply, 0, FrameBytes);
                result = rcBadChecksum;
            } else {
                std::memcpy(s.reply, reply, FrameBytes);
            }
        }
    }
    exchangeFlag_ = 0;
    --s.inExchange;
    return result;
}

bool CVexilIO::TransactRetry(int n) {
    // The attempts follow each other with no other thread's frame between.
    if (!LockLink()) {
        State().result = rcNotSent;
        return false;
    }
    bool accepted = false;
    for (int attempt = 0; attempt < n; ++attempt) {
        const int r = Transact();
        if (r != rcOk && r != rcNoReply)
            break;
        const uint8_t st = Reply()[3];
        // A refused status ends the retries even with the executing bit set.
        if ((st & 7) == 1)
            break;
        if ((st & 0x40) || (st & 7) == 2 || (st & 7) == 3 || (st & 7) == 4) {
            accepted = true;
            break;
        }
    }
    UnlockLink();
    return accepted;
}
