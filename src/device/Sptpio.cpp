#include "device/Sptpio.h"

#include <cstring>

// clang-format off
const uint8_t SptpCommandTable[SptpCommandCount][SptpRowBytes] = {
    {2, '2', 0x00, 0x96}, {2, '2', 0x01, 0x92}, {2, '2', 0x03, 0x84}, {2, '2', 0x05, 0x60},
    {2, '2', 0x07, 0x68}, {2, '2', 0x11, 0x52}, {0, '7'}, {0, '8'}, {1, ':', 0x00}, {0, '6'},
    {0, '1'}, {0, '5'}, {0, ';'}, {3, '=', 0x08, 0x08, 0x01},
};
// clang-format on

TransferRate TransferRateFor(int baudrate) {
    switch (baudrate) {
    case 9600:
        return {srRate9600, 9600, 100};
    case 19200:
        return {srRate19200, 19200, 100};
    case 115200:
        return {srRate115200, 115200, 10};
    default:
        return {srRate38400, 38400, 50};
    }
}

void CSptpIO::BuildFrame(int id, int row) {
    while (busy_)
        WaitPumping(10);
    const uint8_t* r = SptpCommandTable[row];
    const int n = r[0];
    uint8_t* f = frame_;
    f[0] = 0x10;
    f[1] = 0x16;
    f[2] = static_cast<uint8_t>(id);
    f[3] = 0x10;
    f[4] = 0x02;
    f[5] = 0x00;
    f[6] = r[1];
    std::memcpy(f + 7, r + 2, n);
    f[7 + n] = 0x10;
    f[8 + n] = 0x03;
    unsigned sum = 0;
    for (int i = 0; i < 9 + n; ++i)
        sum += f[i];
    f[9 + n] = static_cast<uint8_t>(sum >> 8);
    f[10 + n] = static_cast<uint8_t>(sum);
    length_ = static_cast<uint8_t>(n + 11);
}

int CSptpIO::SendFrame() {
    const uint8_t id = frame_[2];
    if (id == 0 || id >= 100) {
        result_ = srBadID;
        return result_;
    }
    while (InterlockedCompareExchange(&busy_, 1, 0) != 0)
        WaitPumping(10);
    int result = srOk;

    for (;;) {
        const DWORD now = GetTickCount();
        if (now < lastSendTick_ || now - lastSendTick_ >= PacingMs)
            break;
        WaitPumping(10);
    }

    lastSendTick_ = GetTickCount();
    const uint8_t op = frame_[6];
    if (!port_.Write(frame_, length_)) {
        result = srNotSent;
    } else if (op == '1' || op == '5') {
        lastSendTick_ = 0; // no acknowledgement for these
    } else if (port_.ReadExact(ack_, AckBytes)) {
        lastSendTick_ = 0;
        if (ack_[0] != 0x10 || ack_[1] != 0x16 || ack_[2] != id || ack_[3] != 0x10) {
            std::memset(ack_, 0, AckBytes);
            result = srBadAck;
        }
    } else {
        std::memset(ack_, 0, AckBytes);
        result = srNoAck;
    }
    result_ = result;
    InterlockedExchange(&busy_, 0);
    return result;
}

bool CSptpIO::SendFrameRetry(int n) {
    for (int attempt = 0; attempt < n; ++attempt)
        if (SendFrame() == srOk && ack_[6] == '1')
            return true;
    return false;
}
