// Byte-level core of the deck controller: the deck mode numbers and the
// decoding of the deck's replies (status sense, transport detail sense, power
// sense) into plain values. The controller (Defvtrcmd) keeps the state and
// the change flags; this part only reads the reply bytes.
#pragma once

#include "device/VexilFrame.h"

#include <cstddef>
#include <cstdint>

// Deck mode numbers; the same numbers name the transport commands.
enum DeckMode : uint8_t {
    dmMode0 = 0,
    dmStop = 1,
    dmFastForward = 2,
    dmRewind = 3,
    dmPause = 5,
    dmPlay = 6,
    dmReversePlay = 7,
    dmMode13 = 13,
    dmMode14 = 14,
    dmUnknown = 15,
    dmSlowForward = 22,
    dmSlowReverse = 23,
    dmSearchForward = 38,
    dmSearchReverse = 39,
};

// The row of DeckCommandTable that puts the deck into a mode; -1 for numbers
// that are no command.
int DeckCommandRow(int mode);

// What a status-sense reply (08 4E 20) tells.
struct DeckStatus {
    bool executing = false; // status bit 0x40: the command still runs, nothing else is known
    uint8_t rawMode = 0;    // low nibble of byte 4
    bool moving = false;    // raw mode 6 or 7: the detail sense tells the direction
    bool hasTimecode = false;
    int fps = 30;                                        // 25 or 30; only with a time code
    int hours = 0, minutes = 0, seconds = 0, frames = 0; // each 0..63
    bool negative = false;
    int count = 0; // the signed time code as a frame count
};

// Decodes an 11-byte status reply; false (and nothing decoded) when fewer
// than 11 bytes are given.
bool DecodeDeckStatus(const uint8_t* reply, size_t length, DeckStatus& out);

// The time code as the transport window shows it: a sign character (blank or
// minus) and HH:MM:SS:FF, zero-terminated in 13 characters.
constexpr int TimecodeTextSize = 13;
void FormatTimecode(const DeckStatus& status, char* out);

// The deck mode a transport detail reply (48 4E 20) tells for a deck whose
// raw mode is 6 or 7; -1 when byte 4 is none of 'u', 'w', 'g' (or the reply
// is short).
int DecodeModeDetail(const uint8_t* reply, size_t length, int rawMode);

// Power sense (3E 4E 20): byte 4 bit 0; 0 for a short reply.
uint8_t DecodePowerState(const uint8_t* reply, size_t length);

// The DV time-code pack (5 bytes) of a deck position: the frame count (plus
// 6 frames while the deck plays) at 25 or 30 frames/s, in BCD under the
// pack's flag bits. A position before zero gives zero; hours stop at 39, the
// most two BCD digits under the flag bits hold.
constexpr int TimecodePackBytes = 5;
void MakeTimecodePack(int frames, int fps, int deckMode, uint8_t* pack);
