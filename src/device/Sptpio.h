// Framing of the picture-transfer protocol: DLE-framed commands with a 16-bit
// sum, acknowledged by an 11-byte answer, sent through the serial port that
// the still capture has set up as the transfer link.
#pragma once

#include "device/Comm.h"
#include "device/SptpPacket.h"

#include <cstdint>

class CSptpIO {
public:
    static constexpr int AckBytes = SptpAckBytes;
    static constexpr int MaxFrame = SptpMaxFrame;
    // Pacing after a frame whose acknowledgement did not come.
    static constexpr DWORD PacingMs = 2000;

    explicit CSptpIO(CComm& port) : port_(port) {}

    // Waits while a frame is being sent, then builds the row's frame.
    void BuildFrame(int id, int row);
    // Sends the built frame once and reads its acknowledgement where one is
    // expected.
    int SendFrame();
    // Up to n sends until one is acknowledged with '1'.
    bool SendFrameRetry(int n);

    const uint8_t* Frame() const { return frame_; }
    int Length() const { return length_; }
    const uint8_t* Ack() const { return ack_; }
    int Result() const { return result_; }
    DWORD LastSendTick() const { return lastSendTick_; }

private:
    CComm& port_;
    uint8_t length_ = 0;
    uint8_t frame_[MaxFrame] = {};
    uint8_t ack_[AckBytes] = {};
    int result_ = 0;
    DWORD lastSendTick_ = 0;
    volatile LONG busy_ = 0;
};
