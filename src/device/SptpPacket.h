// Byte-level core of the picture-transfer protocol: the command table, the
// DLE-framed command frames with their 16-bit sum, the check of an
// acknowledgement, and the reading of the picture packets (DLE undoubling,
// header, block numbers, sizes) into the image buffer. No I/O here: the
// framing (Sptpio) and the still capture (Vexilcpt) send and read, this part
// judges and places the bytes.
#pragma once

#include <cstddef>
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

constexpr int SptpMaxParams = 3;
constexpr int SptpMaxFrame = 11 + SptpMaxParams;
constexpr int SptpAckBytes = 11;

// The 16-bit sum of the protocol.
uint16_t SptpSum(const uint8_t* bytes, int count);

// Builds the frame of a table row (parameter count, op, parameters) for a
// device into out (SptpMaxFrame bytes); returns its length, or 0 for a row
// with more parameters than a frame holds.
int BuildSptpFrame(int id, const uint8_t* row, uint8_t* out);

// Whether a frame may go to the ID (1..99), and whether its op is answered.
inline bool SptpSendableID(int id) {
    return id >= 1 && id < 100;
}
inline bool SptpAcknowledged(uint8_t op) {
    return op != '1' && op != '5';
}

// Judges the `count` bytes that arrived for an acknowledgement of a frame to
// id (fewer than 11: incomplete). A well-formed one is copied to out;
// otherwise out is zeroed. Returns srOk, srNoAck or srBadAck.
int CheckAck(const uint8_t* bytes, size_t count, int id, uint8_t* out);
// Whether a (checked) acknowledgement accepts the frame.
inline bool AckAccepted(const uint8_t* ack) {
    return ack[6] == '1';
}

// Takes bytes from in[pos..end) undoubling DLEs until want bytes are out (or
// the input ends): a 0x10 that follows an unpaired 0x10 is data and closes
// the pair, any other 0x10 is dropped and opens one. Returns the position
// after the last byte taken; got tells how many bytes came out.
int DleUndouble(const uint8_t* in, int pos, int end, uint8_t* out, int want, int& got);

// The 14-byte header of a picture packet, with the packet's end byte.
struct PacketHeader {
    uint16_t block = 0;
    uint8_t byte2 = 0;       // kept, not used
    uint32_t total = 0;      // image bytes of the whole picture
    uint8_t flags = 0;       // 0x40 = DV data
    uint8_t bytes89[2] = {}; // kept, not used
    uint16_t width = 0, height = 0;
    uint8_t end = 0; // 0x03 more packets follow, 0x17 last packet
};

// How the reading of one packet went.
enum PacketVerdict {
    pvOk,         // the payload is in the image buffer
    pvShort,      // fewer bytes than a packet has, or more than the receive area
    pvBadEnd,     // the end byte is neither 0x03 nor 0x17
    pvBadHeader,  // the header did not come whole
    pvBadPayload, // the payload's size, the header's numbers or the block's place are wrong
};

// The reading of the picture packets of one transfer: each packet in the
// receive area is checked and its payload placed in the image buffer at its
// block number; blocks must come in order (the next one, or the last one
// again when it was asked for again) and stay inside the image buffer, and
// every packet must tell the same size and kind.
class SptpPicture {
public:
    static constexpr int MinPacket = 800;
    static constexpr int DvBlock = 1920;
    static constexpr int YuvBlock = 2048;
    // The receive area takes the largest packet the protocol allows: 5 bytes
    // ahead, a 14-byte header and a 2048-byte payload with every byte a
    // doubled DLE, 2 bytes between and 4 behind.
    static constexpr int ReceiveAreaSize = 5 + 2 * 14 + 2 + 2 * YuvBlock + 4;

    // A transfer starts: no block received yet.
    void Begin();
    // Whether the next packet is one asked for again.
    void SetAgainRequested(bool again) { againRequested_ = again; }

    // Reads the packet in area[0..count) into image[0..capacity); on pvOk
    // fillCount is (block number + 1) x block size and dataFlags the
    // header's. Nothing is placed otherwise.
    PacketVerdict Parse(const uint8_t* area, int count, uint8_t* image, size_t capacity,
                        int& fillCount, uint8_t& dataFlags);

    const PacketHeader& Header() const { return header_; }
    // The undoubled payload of the last packet read (for diagnostics).
    const uint8_t* Payload() const { return payload_; }
    int PayloadBytes() const { return payloadBytes_; }
    static int BlockSize(uint8_t flags) { return (flags & 0x40) ? DvBlock : YuvBlock; }

    // Whether a picture whose last packet has come is whole: DV data must
    // fill exactly the size announced, YUV data at least that size.
    bool Complete(int fillCount) const;

private:
    PacketHeader header_;
    uint8_t payload_[YuvBlock + 1] = {};
    int payloadBytes_ = 0;
    int blocksTaken_ = 0;
    uint32_t transferTotal_ = 0;
    uint8_t transferFlags_ = 0;
    bool againRequested_ = false;
};

// The read loop's bookkeeping of one packet: where the next read goes, how
// much room is left, and when the packet is complete. The first 5 bytes are
// read on their own before.
class PacketGather {
public:
    enum Step { gsMore, gsComplete, gsOverflow };

    explicit PacketGather(int idleLimit) : idleLimit_(idleLimit) {}
    int Count() const { return count_; }
    int Room() const { return SptpPicture::ReceiveAreaSize - count_; }
    // got bytes arrived (0: none this poll); full: the port's own buffer ran
    // over meanwhile.
    Step Took(int got, bool full);

private:
    int count_ = 5;
    int idlePolls_ = 0;
    int idleLimit_;
};
