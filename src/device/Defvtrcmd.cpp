#include "device/Defvtrcmd.h"

#include "engine/Messages.h"

#include <cstring>

volatile LONG PollStopFlag = 0;
volatile LONG PollRunningFlag = 0;
volatile LONG AutoAbortCode = 0;
VexilVtr* g_VexilVtr = nullptr;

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
    DeckStatus status;
    DecodeDeckStatus(r, FrameBytes, status);
    if (status.executing) {
        idle_ = 0; // still executing: nothing else is known yet
        return true;
    }
    const bool changed = DecodeReply(status);
    RunAutoCaptureStep();
    return changed;
}

bool VexilVtr::DecodeReply(const DeckStatus& st) {
    std::lock_guard<std::mutex> guard(decodeLock_);
    const uint8_t raw = st.rawMode;
    rawMode_ = raw;
    if (st.moving) {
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
    if (st.hasTimecode) {
        fps_ = st.fps;
        if (st.count == frames_) {
            idle_ = 1;
        } else {
            if (!powerOn_) {
                powerOn_ = 1;
                PowerChanged = 1;
            }
            frames_ = st.count;
            {
                std::lock_guard<std::mutex> guard(textLock_);
                FormatTimecode(st, timecodeText_);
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
    const int mode = DecodeModeDetail(link_.Reply(), FrameBytes, rawMode);
    if (mode < 0)
        return false;
    if (mode != deckMode_) {
        deckMode_ = static_cast<uint8_t>(mode);
        ModeChanged = 1;
    }
    return true;
}

bool VexilVtr::QueryPower() {
    idle_ = 0;
    link_.SetCommand(deviceID_, DeckCommandTable[drPowerSense]);
    const uint8_t state =
        link_.TransactRetry(CommandTries) ? DecodePowerState(link_.Reply(), FrameBytes) : 0;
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
