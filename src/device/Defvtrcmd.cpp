#include "device/Defvtrcmd.h"

#include "engine/Messages.h"

#include <cstdio>
#include <cstring>

volatile LONG PollStopFlag = 0;
volatile LONG PollRunningFlag = 0;
volatile LONG AutoAbortCode = 0;
VexilVtr* g_VexilVtr = nullptr;

int DeckCommandRow(int mode) {
    switch (mode) {
    case dmMode0:
        return drMode0;
    case dmStop:
        return drStop;
    case dmFastForward:
        return drFastForward;
    case dmRewind:
        return drRewind;
    case dmPause:
        return drPause;
    case dmPlay:
        return drPlay;
    case dmReversePlay:
        return drReversePlay;
    case dmMode13:
        return drMode13;
    case dmMode14:
        return drMode14;
    case dmSlowForward:
        return drSlowForward;
    case dmSlowReverse:
        return drSlowReverse;
    case dmSearchForward:
        return drSearchForward;
    case dmSearchReverse:
        return drSearchReverse;
    default:
        return -1;
    }
}

void DefVtrCmd::Execute() {
    vtr_.movingCount_ = 0;
    vtr_.idleCount_ = 0;
    while (!PollStopFlag)
        vtr_.PollPass();
    InterlockedExchange(&PollRunningFlag, 0);
}

VexilVtr::VexilVtr(CVexilIO& link) : link_(link) {
    std::strcpy(timecodeText_, " 00:00:00:00");
}

VexilVtr::~VexilVtr() {
    StopPolling();
}

std::string VexilVtr::TimecodeText() const {
    std::lock_guard<std::mutex> guard(textLock_);
    return timecodeText_;
}

LPARAM VexilVtr::StatusBits() const {
    return (PowerChanged ? dsPowerChanged : 0) | (TimecodeChanged ? dsTimecodeChanged : 0) |
           (ModeChanged ? dsModeChanged : 0) | (powerOn_ ? dsPowerOn : 0);
}

void VexilVtr::StartPolling() {
    if (PollRunningFlag && thread_) {
        thread_->SetPriority(forms::tpLowest);
        return;
    }
    delete thread_; // one that has ended
    thread_ = nullptr;
    // Set here, before the thread runs, so that a StopPolling right after
    // this call finds the thread running and waits for it.
    InterlockedExchange(&PollStopFlag, 0);
    InterlockedExchange(&PollRunningFlag, 1);
    thread_ = new DefVtrCmd(*this);
    thread_->SetPriority(forms::tpLowest);
    thread_->Start();
}

void VexilVtr::StopPolling() {
    if (!PollRunningFlag || !thread_)
        return;
    InterlockedExchange(&PollStopFlag, 1);
    if (GetCurrentThreadId() == thread_->ThreadID())
        return; // the thread ends by itself after this pass
    // The thread may be sending to this thread's windows: serve them.
    thread_->WaitFor();
    delete thread_;
    thread_ = nullptr;
    InterlockedExchange(&PollRunningFlag, 0);
    Sleep(5);
}

template <class F> bool VexilVtr::WithFreeLink(F f) {
    if (LinkBusyFlag || !link_.LockLink())
        return false;
    // Tested again with the link held: a command that claimed it meanwhile
    // goes first.
    const bool free = LinkBusyFlag == 0;
    if (free)
        f();
    link_.UnlockLink();
    return free;
}

void VexilVtr::PollPass() {
    ProcessPendingMessages();
    if (LinkBusyFlag) {
        idle_ = 0;
        while (LinkBusyFlag && !PollStopFlag)
            WaitPumping(BusyStepMs);
    } else {
        PollStatus();
    }
    if (moving_) {
        if (++movingCount_ > PassesBeforeQuery) {
            movingCount_ = 0;
            WithFreeLink([&] { QueryModeDetail(rawMode_); });
            TimecodeChanged = 0;
            idle_ = 0;
        }
    } else {
        movingCount_ = 0;
    }
    if (idle_) {
        if (++idleCount_ > PassesBeforeQuery) {
            idleCount_ = 0;
            WithFreeLink([&] { QueryPower(); });
        }
    } else {
        idleCount_ = 0;
    }
    if ((PowerChanged || TimecodeChanged || ModeChanged) && notifyWindow_)
        PostMessageA(notifyWindow_, WM_DECKSTATUS, deckMode_, StatusBits());
    Sleep(PassSleepMs);
}

bool VexilVtr::PollStatus() {
    int result = rcNotSent;
    uint8_t reply[FrameBytes] = {};
    const bool asked = WithFreeLink([&] {
        link_.SetCommand(deviceID_, DeckCommandTable[drStatusSense]);
        result = link_.Transact();
        std::memcpy(reply, link_.Reply(), FrameBytes);
    });
    if (!asked)
        return false; // a command holds the link; nothing was asked
    // Only a good reply is a status: a missing, garbled or unsent one tells
    // nothing of the deck.
    if (result != rcOk || (reply[3] & 7) == 5) {
        idle_ = 1;
        return false;
    }
    Decode(reply);
    return true;
}

bool VexilVtr::DecodeStatus() {
    return DecodeStatus(link_.Reply());
}

bool VexilVtr::DecodeStatus(const uint8_t* reply) {
    return Decode(reply);
}

bool VexilVtr::Decode(const uint8_t* r) {
    if (r[3] & 0x40) {
        idle_ = 0; // still executing: nothing else is known yet
        return true;
    }
    const bool changed = DecodeReply(r);
    RunAutoCaptureStep();
    return changed;
}

bool VexilVtr::DecodeReply(const uint8_t* r) {
    std::lock_guard<std::mutex> guard(decodeLock_);
    const uint8_t raw = r[4] & 0x0F;
    rawMode_ = raw;
    if (raw == 6 || raw == 7) {
        moving_ = 1; // the detail query tells which forward or backward mode
        idle_ = 0;
    } else {
        moving_ = 0;
        idle_ = raw == 1 ? 1 : 0;
        if (raw != deckMode_) {
            deckMode_ = raw;
            ModeChanged = 1;
        }
    }
    bool changed = false;
    if (!(r[8] & 0x40)) {
        const int fps = (r[5] & 0x04) ? 25 : 30;
        fps_ = fps;
        const int h = r[6] & 0x3F, m = r[7] & 0x3F, s = r[8] & 0x3F, f = r[9] & 0x3F;
        int value = h * fps * 3600 + m * fps * 60 + s * fps + f;
        const bool negative = (r[7] & 0x40) != 0;
        if (negative)
            value = -value;
        if (value == frames_) {
            idle_ = 1;
        } else {
            if (!powerOn_) {
                powerOn_ = 1;
                PowerChanged = 1;
            }
            frames_ = value;
            {
                std::lock_guard<std::mutex> guard(textLock_);
                std::snprintf(timecodeText_, sizeof timecodeText_, "%c%02d:%02d:%02d:%02d",
                              negative ? '-' : ' ', h, m, s, f);
            }
            TimecodeChanged = 1;
            changed = true;
        }
    }
    return changed;
}

void VexilVtr::RunAutoCaptureStep() {
    if (!AutoCaptureRunning())
        return;
    // A command sequence holds the link (its own reply is being decoded): the
    // step comes with the next status poll, where the link is free.
    if (LinkBusyFlag)
        return;
    // Steps never nest, on one thread or across threads.
    if (InterlockedCompareExchange(&stepRunning_, 1, 0) != 0)
        return;
    AutoCaptureStep();
    InterlockedExchange(&stepRunning_, 0);
}

bool VexilVtr::SendCommand(int mode, bool wait) {
    if (!TryClaimLink())
        return false;
    const int row = DeckCommandRow(mode);
    bool ok = false;
    // One sequence on the wire: no other thread's frame comes between the
    // command and its completion senses.
    if (row >= 0 && link_.LockLink()) {
        link_.SetCommand(deviceID_, DeckCommandTable[row]);
        if (link_.TransactRetry(CommandTries)) {
            Decode(link_.Reply());
            ok = true;
            if (wait) {
                ok = false;
                link_.SetCommand(deviceID_, DeckCommandTable[drStatusSense]);
                for (int i = 1; i <= CompletionSenses; ++i) {
                    if (link_.Transact() != rcOk)
                        break;
                    if (i == CompletionSenses)
                        break;
                    if (!(link_.Reply()[3] & 0x40)) {
                        ok = true;
                        break;
                    }
                }
            }
        }
        link_.UnlockLink();
    }
    ReleaseLink();
    return ok;
}

bool VexilVtr::StepFrame(bool forward) {
    if (!TryClaimLink())
        return false;
    link_.SetCommand(deviceID_, DeckCommandTable[forward ? drFrameForward : drFrameBack]);
    const bool ok = link_.Transact() == rcOk;
    if (ok)
        Decode(link_.Reply());
    ReleaseLink();
    return ok;
}

bool VexilVtr::QueryModeDetail(int rawMode) {
    moving_ = 0;
    if (rawMode != 6 && rawMode != 7)
        return false;
    link_.SetCommand(deviceID_, DeckCommandTable[drDetailSense]);
    if (!link_.TransactRetry(CommandTries))
        return false;
    const uint8_t* r = link_.Reply();
    const uint8_t b4 = r[4], b5 = r[5], b6 = r[6], b7 = r[7];
    int mode;
    if (b4 == 'u') {
        mode = dmPlay;
    } else if (b4 == 'w' || b4 == 'g') {
        const bool fwd = b4 == 'w';
        if (b5 > 0 || b6 > 1)
            mode = fwd ? dmSearchForward : dmSearchReverse;
        else if (b6 == 0)
            mode = b7 != 0 ? (fwd ? dmSlowForward : dmSlowReverse)
                           : (fwd ? dmSearchForward : dmSearchReverse);
        else // b6 == 1
            mode = b7 == 0 ? (fwd ? dmPlay : dmReversePlay) : rawMode;
    } else {
        return false;
    }
    if (mode != deckMode_) {
        deckMode_ = static_cast<uint8_t>(mode);
        ModeChanged = 1;
    }
    return true;
}

bool VexilVtr::QueryPower() {
    idle_ = 0;
    link_.SetCommand(deviceID_, DeckCommandTable[drPowerSense]);
    const uint8_t state = link_.TransactRetry(CommandTries) ? (link_.Reply()[4] & 1) : 0;
    if (state != powerOn_) {
        powerOn_ = state;
        PowerChanged = 1;
        if (!state && AutoCaptureRunning()) {
            InterlockedExchange(&AutoAbortCode, 1);
            // Ended here unless a step runs; then its next step ends it.
            if (InterlockedCompareExchange(&stepRunning_, 1, 0) == 0) {
                EndAutoCapture();
                InterlockedExchange(&stepRunning_, 0);
            } else {
                AutoHost->SetStopFlag(true);
            }
        }
    }
    return true;
}

bool VexilVtr::QueryAux() {
    link_.SetCommand(deviceID_, DeckCommandTable[drAux]);
    return link_.TransactRetry(AuxTries);
}
