/*
 * Sends one table command frame to a device and judges its acknowledgement. BuildFrame fills
 * frame_ and SendFrame sends it, so they run in that order. busy_ keeps one frame on the port at a
 * time, and lastSendTick_ spaces sends by PacingMs.
 */
#include "device/Sptpio.h"

#include <cstring>

void CSptpIO::BuildFrame(int id, int row) {
    while (busy_)
        WaitPumping(10);
    length_ = static_cast<uint8_t>(BuildSptpFrame(id, SptpCommandTable[row], frame_));
}

int CSptpIO::SendFrame() {
    const uint8_t id = frame_[2];
    if (!SptpSendableID(id)) {
        result_ = srBadID;
        return result_;
    }
    while (InterlockedCompareExchange(&busy_, 1, 0) != 0)
        WaitPumping(10);
    int result = srOk;

    for (;;) {
        const DWORD now = GetTickCount();
        // A tick below the last one means GetTickCount wrapped, and the send goes at once.
        if (now < lastSendTick_ || now - lastSendTick_ >= PacingMs)
            break;
        WaitPumping(10);
    }

    lastSendTick_ = GetTickCount();
    const uint8_t op = frame_[6];
    if (!port_.Write(frame_, length_)) {
        result = srNotSent;
    } else if (!SptpAcknowledged(op)) {
        // A cleared tick lets the next frame go without waiting; only a failed write or an
        // incomplete acknowledgement keeps the pause.
        lastSendTick_ = 0; // no acknowledgement for these
    } else {
        uint8_t ack[AckBytes];
        const bool complete = port_.ReadExact(ack, AckBytes);
        // An incomplete read is judged as zero bytes, giving srNoAck with ack_ zeroed.
        result = CheckAck(ack, complete ? AckBytes : 0, id, ack_);
        if (complete)
            lastSendTick_ = 0;
    }
    result_ = result;
    InterlockedExchange(&busy_, 0);
    return result;
}

bool CSptpIO::SendFrameRetry(int n) {
    for (int attempt = 0; attempt < n; ++attempt)
        if (SendFrame() == srOk && AckAccepted(ack_))
            return true;
    return false;
}
