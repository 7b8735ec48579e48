/*
 * Implements the byte-level helpers the header declares: the rate lookup, the frame builder with
 * its byte sum, the acknowledgement check and the packet reader. SptpPicture keeps state across
 * Parse calls for one transfer: blocks taken so far, the announced total and flags, and whether a
 * repeat was asked for. Begin must therefore run before the first packet of each transfer.
 * PacketGather separately counts the bytes of one packet while the read loop fills the receive
 * area.
 */
#include "device/SptpPacket.h"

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

// The sum is added up in an unsigned and cut to its low 16 bits; bytes 0xFF and 0x02 give 0x0101.
uint16_t SptpSum(const uint8_t* bytes, int count) {
    unsigned sum = 0;
    for (int i = 0; i < count; ++i)
        sum += bytes[i];
    return static_cast<uint16_t>(sum);
}

// For n parameters the frame is 10 16 id 10 02 00 op params 10 03, then the sum high byte and low
// byte, n + 11 bytes in all. The sum covers every byte before it, the 10 03 trailer included, so a
// row with three parameters fills the 14-byte SptpMaxFrame.
int BuildSptpFrame(int id, const uint8_t* row, uint8_t* f) {
    const int n = row[0];
    if (n > SptpMaxParams)
        return 0;
    f[0] = 0x10;
    f[1] = 0x16;
    f[2] = static_cast<uint8_t>(id);
    f[3] = 0x10;
    f[4] = 0x02;
    f[5] = 0x00;
    f[6] = row[1];
    std::memcpy(f + 7, row + 2, n);
    f[7 + n] = 0x10;
    f[8 + n] = 0x03;
    const uint16_t sum = SptpSum(f, 9 + n);
    f[9 + n] = static_cast<uint8_t>(sum >> 8);
    f[10 + n] = static_cast<uint8_t>(sum);
    return n + 11;
}

int CheckAck(const uint8_t* bytes, size_t count, int id, uint8_t* out) {
    int result = srOk;
    // A short read is judged before any byte is looked at, so no byte past count is read.
    if (count < size_t(SptpAckBytes))
        result = srNoAck;
    else if (bytes[0] != 0x10 || bytes[1] != 0x16 || bytes[2] != uint8_t(id) || bytes[3] != 0x10)
        result = srBadAck;
    if (result == srOk)
        std::memcpy(out, bytes, SptpAckBytes);
    else
        std::memset(out, 0, SptpAckBytes);
    return result;
}

// The pairing state starts closed on each call; input 10 10 10 41 gives 10 41, the third 0x10
// dropped as an opener.
int DleUndouble(const uint8_t* in, int pos, int end, uint8_t* out, int want, int& got) {
    bool open = false;
    got = 0;
    while (pos < end && got < want) {
        const uint8_t b = in[pos++];
        if (b == 0x10 && !open) {
            open = true;
            continue;
        }
        open = false;
        out[got++] = b;
    }
    return pos;
}

void SptpPicture::Begin() {
    header_ = PacketHeader();
    payloadBytes_ = 0;
    blocksTaken_ = 0;
    transferTotal_ = 0;
    transferFlags_ = 0;
    againRequested_ = false;
}

PacketVerdict SptpPicture::Parse(const uint8_t* area, int n, uint8_t* image, size_t capacity,
                                 int& fillCount, uint8_t& dataFlags) {
    payloadBytes_ = 0;
    if (n < MinPacket || n > ReceiveAreaSize)
        return pvShort;
    // The end byte sits third from the packet's last byte.
    const uint8_t end = area[n - 3];
    if (end != 0x03 && end != 0x17)
        return pvBadEnd;
    uint8_t h[14];
    int got = 0;
    // The header is taken from offset 5; the returned position lets the payload start where the
    // header ended, and the two bytes between are skipped next.
    int pos = DleUndouble(area, 5, n - 5, h, 14, got);
    if (got != 14)
        return pvBadHeader;
    PacketHeader& hd = header_;
    hd.block = static_cast<uint16_t>(h[0] << 8 | h[1]);
    hd.byte2 = h[2];
    hd.total = uint32_t(h[3]) << 24 | uint32_t(h[4]) << 16 | uint32_t(h[5]) << 8 | h[6];
    hd.flags = h[7];
    hd.bytes89[0] = h[8];
    hd.bytes89[1] = h[9];
    hd.width = static_cast<uint16_t>(h[10] << 8 | h[11]);
    hd.height = static_cast<uint16_t>(h[12] << 8 | h[13]);
    hd.end = end;
    pos += 2;

    const int B = BlockSize(hd.flags);
    // One byte more than a block is read, so an overlong payload shows.
    DleUndouble(area, pos, n - 4, payload_, B + 1, payloadBytes_);
    // For YUV flags B is 2048, so a payload of 2049 bytes marks the packet bad.
    bool good = payloadBytes_ == B;
    // Sizes and numbers from the device are bounded: the picture must fit the
    // image buffer, and its blocks come in order: the next one, or the last
    // one again when it was asked for again. A skipped block would leave
    // bytes of an earlier capture in the picture.
    const uint32_t total = hd.total;
    const size_t block = hd.block;
    // With capacity 4096 and B 2048, block 1 ends at 4096 and fits, while block 2 is refused.
    if (good && (total == 0 || total > capacity || (block + 1) * B > capacity))
        good = false;
    if (good && blocksTaken_ > 0 && (total != transferTotal_ || hd.flags != transferFlags_))
        good = false;
    // blocksTaken_ grows only for the next block, so a repeated block rewrites the previous one
    // and leaves the count unchanged.
    const bool next = int(block) == blocksTaken_;
    const bool again = againRequested_ && blocksTaken_ > 0 && int(block) == blocksTaken_ - 1;
    if (good && !next && !again)
        good = false;
    if (!good)
        return pvBadPayload;
    std::memcpy(image + block * B, payload_, B);
    // fillCount runs through the end of this block, so after a repeat it equals the value already
    // reached.
    fillCount = int(block + 1) * B;
    dataFlags = hd.flags;
    transferTotal_ = total;
    transferFlags_ = hd.flags;
    if (next)
        ++blocksTaken_;
    return pvOk;
}

bool SptpPicture::Complete(int fillCount) const {
    if (fillCount < 0)
        return false;
    // YUV total 5000 is whole once three 2048-byte blocks give 6144; DV must equal the total
    // exactly.
    if (header_.flags & 0x40)
        return uint32_t(fillCount) == header_.total;
    return uint32_t(fillCount) >= header_.total;
}

// An empty poll completes a packet holding more than a DV block by the second empty poll in a row;
// a shorter one completes at empty poll idleLimit_ + 1. Any data resets the count.
PacketGather::Step PacketGather::Took(int got, bool full) {
    if (got > 0) {
        idlePolls_ = 0;
        if (got > Room())
            return gsOverflow; // a read never brings more than the room it was given
        count_ += got;
        // More than any packet can hold: not a packet of ours.
        if (full || count_ >= SptpPicture::ReceiveAreaSize)
            return gsOverflow;
        return gsMore;
    }
    if (count_ > SptpPicture::DvBlock && idlePolls_ >= 1)
        return gsComplete;
    if (++idlePolls_ > idleLimit_)
        return gsComplete; // complete as far as it goes
    return gsMore;
}
