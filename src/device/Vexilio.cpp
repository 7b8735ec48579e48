#include "device/Vexilio.h"

#include <cstring>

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
    if (!SendableID(id)) {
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
    SealFrame(s.frame);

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
    } else if (AnsweringID(s.frame[2])) {
        uint8_t reply[FrameBytes];
        const bool complete = ReadExact(reply, FrameBytes);
        result = CheckReply(reply, complete ? FrameBytes : 0, s.reply);
        if (complete)
            lastSendTick_ = 0;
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
        const StatusVerdict verdict = JudgeStatus(Reply()[3]);
        if (verdict == svRefused)
            break;
        if (verdict == svAccepted) {
            accepted = true;
            break;
        }
    }
    UnlockLink();
    return accepted;
}
