// Framing of the picture-transfer protocol: DLE-framed commands with a 16-bit
// sum, acknowledged by an 11-byte answer, sent through the serial port that
// the still capture has set up as the transfer link.
#pragma once

#include "device/Comm.h"

#include <cstdint>

constexpr int SptpRowBytes = 5;
constexpr int SptpCommandCount = 14;
// Per row: parameter count, op, up to three parameter bytes.
extern const uint8_t SptpCommandTable[SptpCommandCount][SptpRowBytes];

enum SptpRow {
    srRate9600 = 0,
    srRate19200 = 1,
    srRate38400 = 2,
    srRate115200 = 5,
    srStart = 8,
    srNext = 10,
    srAgain = 11,
    srEnd = 12,
};

// Results of SendFrame (the numbers of the command link where they agree).
enum SptpResult {
    srOk = 0,
    srNotSent = 2,
    srNoAck = 3,
    srBadAck = 4,
    srBadID = 6,
};

// The transfer rate the device is told and the port uses, with the packet
// poll interval. The four rates map to themselves; any other stored value is
// run at 38400 on both sides so that device and port never disagree.
struct TransferRate {
    int row;
    int baud;
    int pollMs;
};
TransferRate TransferRateFor(int baudrate);

class CSptpIO {
public:
    static constexpr int AckBytes = 11;
    static constexpr int MaxFrame = 14;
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
