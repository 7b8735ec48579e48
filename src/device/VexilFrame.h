// Byte-level core of the deck command link: the command tables, the 11-byte
// frame and reply formats, the 7-bit checksum, the check of a reply as it came
// off the line and the verdict of its status byte. No I/O here: the link
// (Vexilio) sends and reads, this part judges the bytes.
#pragma once

#include <cstddef>
#include <cstdint>

// Result of one exchange.
enum ResultCode {
    rcOk = 0,          // sent; for IDs 1..99 a good reply arrived
    rcNotSent = 2,     // the write was not started (or failed)
    rcNoReply = 3,     // no complete 11-byte reply
    rcBadHeader = 4,   // reply bytes 0..1 are not FC FF
    rcBadChecksum = 5, // reply checksum wrong
    rcBadID = 6,       // device ID 0 or above 127; nothing sent
};

constexpr int CommandBytes = 7;
constexpr int FrameBytes = 11;
constexpr int DeckCommandCount = 36;
constexpr int CaptureCommandCount = 7;
extern const uint8_t DeckCommandTable[DeckCommandCount][CommandBytes];
extern const uint8_t CaptureCommandTable[CaptureCommandCount][CommandBytes];

// Rows of DeckCommandTable that the program sends.
enum DeckRow {
    drStatusSense = 0,
    drStop = 1,
    drRewind = 2,
    drFastForward = 3,
    drPlay = 4,
    drPause = 5,
    drSlowForward = 6,
    drSlowReverse = 7,
    drSearchForward = 8,
    drSearchReverse = 9,
    drMode13 = 10,
    drMode14 = 11,
    drMode0 = 12,
    drDetailSense = 13,
    drReversePlay = 14,
    drFrameForward = 15,
    drFrameBack = 16,
    drPhotoSearch = 17,
    drPhotoSense = 18,
    drAux = 20,
    drPowerOn = 21,
    drPowerOff = 22,
    drSetID = 25,
    drCategory = 26,
    drName1 = 30,
    drName2 = 31,
    drPing = 32,
    drPowerSense = 34,
    drModel = 35,
};

// Rows of CaptureCommandTable.
enum CaptureRow {
    crStatusSense = 0,
    crTakeStill = 1,
    crSwitchToSptp = 2,
    crBroadcast = 3,
    crEnterTransfer = 4,
    crAfterTransfer = 5,
    crPreCapture = 6,
};

// The broadcast ID: frames to 100..127 are sent without reading a reply.
constexpr int BroadcastID = 127;

// Checksum of the protocol: the negated sum of the bytes, low 7 bits.
uint8_t VexilChecksum(const uint8_t* bytes, int count);

// Whether a frame may go to the ID at all (1..127), and whether the device
// there answers it (1..99).
inline bool SendableID(int id) {
    return id >= 1 && id <= 0x7F;
}
inline bool AnsweringID(int id) {
    return id >= 1 && id < 100;
}

// Puts the frame's fixed bytes in place: FF FF ahead, the checksum behind.
void SealFrame(uint8_t* frame);

// Judges the `count` bytes that arrived for a reply (fewer than 11: the reply
// was not complete). A good reply is copied to out; otherwise out is zeroed.
// Returns rcOk, rcNoReply, rcBadHeader or rcBadChecksum.
int CheckReply(const uint8_t* bytes, size_t count, uint8_t* out);

// What a reply's status byte says of the command.
enum StatusVerdict {
    svRetry,    // not taken (codes 0, 5, 6, 7, or no reply): ask again
    svAccepted, // taken (executing bit, or codes 2, 3, 4)
    svRefused,  // refused (code 1, also with the executing bit)
};
StatusVerdict JudgeStatus(uint8_t status);
