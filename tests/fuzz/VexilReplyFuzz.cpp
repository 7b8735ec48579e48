// libFuzzer target over the deck command link's reply check: each 11 bytes
// of the input are a reply as it came off the line (the last one may be
// short), judged as the link judges them and run through the retry rule of
// the status byte; the frame sealing runs over the same bytes.
#include "device/VexilFrame.h"

#include <cstring>

namespace {

void Check(bool ok) {
    if (!ok)
        __builtin_trap();
}

bool AllZero(const uint8_t* p) {
    for (int i = 0; i < FrameBytes; ++i)
        if (p[i])
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* d, size_t n) {
    if (n == 0)
        return 0;
    // The first byte chooses how many attempts the retry rule may take.
    const int attempts = 1 + (d[0] & 7);
    ++d;
    --n;

    int attempt = 0;
    bool decided = false;
    for (size_t pos = 0; pos < n || pos == 0; pos += FrameBytes) {
        const size_t count = n - pos < size_t(FrameBytes) ? n - pos : size_t(FrameBytes);
        // Read from a buffer of exactly the bytes that came, so a read past
        // them shows.
        uint8_t* in = new uint8_t[count ? count : 1];
        std::memcpy(in, d + pos, count);
        uint8_t reply[FrameBytes];
        std::memset(reply, 0xAA, sizeof reply);
        const int r = CheckReply(in, count, reply);
        if (r == rcOk) {
            Check(count == size_t(FrameBytes) && std::memcmp(reply, in, FrameBytes) == 0);
            Check(in[0] == 0xFC && in[1] == 0xFF && VexilChecksum(in, 10) == in[10]);
        } else {
            Check(r == rcNoReply || r == rcBadHeader || r == rcBadChecksum);
            Check(AllZero(reply));
            Check((r == rcNoReply) == (count < size_t(FrameBytes)));
        }

        // The retry rule: a result other than 0 and 3 ends it at once.
        if (!decided && attempt < attempts) {
            ++attempt;
            if (r != rcOk && r != rcNoReply) {
                decided = true;
            } else {
                const uint8_t s = reply[3];
                const StatusVerdict v = JudgeStatus(s);
                Check(v == svRetry || v == svAccepted || v == svRefused);
                Check((v == svRefused) == ((s & 7) == 1));
                if (r == rcNoReply)
                    Check(v == svRetry); // a zeroed reply is never an answer
                decided = v != svRetry;
            }
        }

        // The same bytes as a frame to send: sealed, its bytes sum to 0 in 7 bits.
        if (count == size_t(FrameBytes)) {
            uint8_t frame[FrameBytes];
            std::memcpy(frame, in, FrameBytes);
            SealFrame(frame);
            unsigned sum = 0;
            for (int i = 0; i < FrameBytes; ++i)
                sum += frame[i];
            Check(frame[0] == 0xFF && frame[1] == 0xFF && frame[10] <= 0x7F && (sum & 0x7F) == 0);
            Check(SendableID(frame[2]) == (frame[2] >= 1 && frame[2] <= 127));
            Check(!AnsweringID(frame[2]) || SendableID(frame[2]));
        }
        delete[] in;
        if (n == 0)
            break;
    }
    return 0;
}
