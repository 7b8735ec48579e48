// libFuzzer target over the picture transfer as the still capture reads it:
// the input is a stream of packets as they come off the line, each gathered
// into the receive area in reads of varying size (with the read loop's room
// and end rules) and parsed into the image buffer, until a last packet ends
// the picture. The acknowledgement check and the frame building run over the
// input's first bytes.
//
// Input: byte 0 options; then per packet a 2-byte big-endian length, one byte
// of read pattern (bit 7: the packet was asked for again), and the bytes.
#include "device/SptpPacket.h"

#include <cstring>
#include <vector>

namespace {

void Check(bool ok) {
    if (!ok)
        __builtin_trap();
}

constexpr size_t ImageBufferSize = 700000;

void Frames(const uint8_t* d, size_t n) {
    if (n < SptpAckBytes)
        return;
    uint8_t* in = new uint8_t[SptpAckBytes];
    std::memcpy(in, d, SptpAckBytes);
    uint8_t ack[SptpAckBytes];
    const int id = d[2];
    const int r = CheckAck(in, SptpAckBytes, id, ack);
    Check(r == srOk || r == srBadAck);
    if (r == srOk)
        Check(std::memcmp(ack, in, SptpAckBytes) == 0 && in[2] == id);
    Check(CheckAck(in, SptpAckBytes - 1, id, ack) == srNoAck);
    // A row made of the same bytes: a frame holds up to three parameters.
    uint8_t frame[SptpMaxFrame + 1];
    frame[SptpMaxFrame] = 0x5A;
    const int len = BuildSptpFrame(id, in + 6, frame);
    if (in[6] > SptpMaxParams) {
        Check(len == 0);
    } else {
        Check(len == 11 + in[6] && frame[SptpMaxFrame] == 0x5A);
        Check((frame[len - 2] << 8 | frame[len - 1]) == SptpSum(frame, len - 2));
    }
    delete[] in;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* d, size_t n) {
    static std::vector<uint8_t>* image = new std::vector<uint8_t>(ImageBufferSize);
    static uint8_t* area = new uint8_t[SptpPicture::ReceiveAreaSize];
    if (n == 0)
        return 0;
    Frames(d + 1, n - 1);
    // Idle limits of the three poll intervals (500 ms / 100, 50, 10 ms).
    static const int limits[3] = {5, 10, 50};
    const int idleLimit = limits[d[0] % 3];
    size_t pos = 1;

    SptpPicture picture;
    picture.Begin();
    int fillCount = 0;
    uint8_t dataFlags = 0;
    while (pos + 3 <= n) {
        size_t len = size_t(d[pos]) << 8 | d[pos + 1];
        const uint8_t pattern = d[pos + 2];
        pos += 3;
        if (len > n - pos)
            len = n - pos;
        const uint8_t* p = d + pos;
        pos += len;

        picture.SetAgainRequested(pattern & 0x80);
        std::memset(area, 0, SptpPicture::ReceiveAreaSize);
        // The first 5 bytes are read on their own; byte 4 must be 0x01.
        if (len < 5 || p[4] != 0x01)
            continue;
        std::memcpy(area, p, 5);
        PacketGather gather(idleLimit);
        size_t taken = 5;
        unsigned step = pattern & 0x7F;
        bool failed = false;
        for (;;) {
            // Reads of 1..~4000 bytes by the pattern, never more than the room.
            int want = int(1 + (step * 37u) % 4096u);
            step = step * 1103515245u + 12345u;
            int got = 0;
            if (taken < len) {
                got = int(len - taken) < want ? int(len - taken) : want;
                if (got > gather.Room())
                    got = gather.Room();
                Check(got >= 0);
                std::memcpy(area + gather.Count(), p + taken, size_t(got));
                taken += size_t(got);
            }
            const PacketGather::Step s = gather.Took(got, false);
            Check(gather.Count() <= SptpPicture::ReceiveAreaSize);
            if (s == PacketGather::gsOverflow) {
                failed = true;
                break;
            }
            if (s == PacketGather::gsComplete)
                break;
        }
        if (failed)
            continue;
        const PacketVerdict v =
            picture.Parse(area, gather.Count(), image->data(), image->size(), fillCount, dataFlags);
        Check(picture.PayloadBytes() <= SptpPicture::YuvBlock + 1);
        if (v != pvOk)
            continue;
        const PacketHeader& h = picture.Header();
        const int B = SptpPicture::BlockSize(h.flags);
        Check(dataFlags == h.flags && fillCount == (h.block + 1) * B);
        Check(size_t(fillCount) <= image->size() && h.total != 0 && h.total <= image->size());
        if (h.end == 0x17) {
            // The picture's file takes the announced bytes of the image buffer.
            if (picture.Complete(fillCount)) {
                unsigned sum = 0;
                for (uint32_t i = 0; i < h.total; i += 997)
                    sum += (*image)[i];
                sum += (*image)[h.total - 1];
                Check(sum != 0xFFFFFFFFu || h.total > 0);
            }
            break;
        }
    }
    return 0;
}
