/*
 * Stateless helpers of the deck controller. They map a mode number to its command-table row, read
 * the fixed-size status, transport detail and power replies, and build the BCD time-code pack for
 * a position. Each decoder returns its empty result when the reply holds fewer than FrameBytes
 * bytes.
 */
#include "device/DeckStatus.h"

#include <cstdio>

int DeckCommandRow(int mode) {
    switch (mode) {
    case dmMode0:
        return drMode0;
    case dmStop:
        return drStop;
    case dmFastForward:
        return drFastForward;
    case dmRewind:
        return drRewind;
    case dmPause:
        return drPause;
    case dmPlay:
        return drPlay;
    case dmReversePlay:
        return drReversePlay;
    case dmMode13:
        return drMode13;
    case dmMode14:
        return drMode14;
    case dmSlowForward:
        return drSlowForward;
    case dmSlowReverse:
        return drSlowReverse;
    case dmSearchForward:
        return drSearchForward;
    case dmSearchReverse:
        return drSearchReverse;
    // Numbers with no command, dmUnknown among them, give -1.
    default:
        return -1;
    }
}

bool DecodeDeckStatus(const uint8_t* r, size_t length, DeckStatus& out) {
    out = DeckStatus();
    if (length < size_t(FrameBytes))
        return false;
    if (r[3] & 0x40) {
        out.executing = true;
        return true;
    }
    out.rawMode = r[4] & 0x0F;
    out.moving = out.rawMode == 6 || out.rawMode == 7;
    out.hasTimecode = !(r[8] & 0x40);
    if (out.hasTimecode) {
        out.fps = (r[5] & 0x04) ? 25 : 30;
        out.hours = r[6] & 0x3F;
        out.minutes = r[7] & 0x3F;
        out.seconds = r[8] & 0x3F;
        out.frames = r[9] & 0x3F;
        out.negative = (r[7] & 0x40) != 0;
        // 01:02:03:04 at 25 fps gives 1 x 90000 + 2 x 1500 + 3 x 25 + 4 = 93079 frames, negated
        // when bit 0x40 of byte 7 is set.
        const int value = out.hours * out.fps * 3600 + out.minutes * out.fps * 60 +
                          out.seconds * out.fps + out.frames;
        out.count = out.negative ? -value : value;
    }
    return true;
}

void FormatTimecode(const DeckStatus& s, char* out) {
    std::snprintf(out, TimecodeTextSize, "%c%02d:%02d:%02d:%02d", s.negative ? '-' : ' ',
                  s.hours & 0x3F, s.minutes & 0x3F, s.seconds & 0x3F, s.frames & 0x3F);
}

int DecodeModeDetail(const uint8_t* r, size_t length, int rawMode) {
    if (length < size_t(FrameBytes))
        return -1;
    const uint8_t b4 = r[4], b5 = r[5], b6 = r[6], b7 = r[7];
    if (b4 == 'u')
        return dmPlay;
    if (b4 != 'w' && b4 != 'g')
        return -1;
    const bool fwd = b4 == 'w';
    // For 'w' with bytes 5 to 7 at 0, 1, 0 the mode is dmPlay, and dmReversePlay for 'g'. With 0,
    // 0 and a nonzero byte the mode is slow, and a larger byte 5 or 6 means search.
    if (b5 > 0 || b6 > 1)
        return fwd ? dmSearchForward : dmSearchReverse;
    if (b6 == 0)
        return b7 != 0 ? (fwd ? dmSlowForward : dmSlowReverse)
                       : (fwd ? dmSearchForward : dmSearchReverse);
    // b6 == 1
    return b7 == 0 ? (fwd ? dmPlay : dmReversePlay) : rawMode;
}

uint8_t DecodePowerState(const uint8_t* r, size_t length) {
    return length < size_t(FrameBytes) ? 0 : (r[4] & 1);
}

void MakeTimecodePack(int frames, int fps, int deckMode, uint8_t* p) {
    const int f = fps == 25 ? 25 : 30;
    // Positions are clamped to 39:59:59 and the last frame, and any fps other than 25 counts as
    // 30.
    const int64_t limit = 40 * 3600 * f - 1;
    int64_t a = int64_t(frames) + (deckMode == dmPlay ? 6 : 0);
    if (a < 0)
        a = 0;
    if (a > limit)
        a = limit;
    auto bcd = [](int64_t v) { return static_cast<uint8_t>((v / 10) << 4 | (v % 10)); };
    // At 25 fps, 1000 frames while stopped give 00:00:40:00, with seconds bcd(40) = 0x40; while
    // playing, 1006 frames make the frame byte bcd(6).
    p[0] = 0x13;
    p[1] = bcd(a % f) | 0xC0;
    p[2] = bcd((a % (60 * f)) / f) | 0x80;
    p[3] = bcd((a % (3600 * f)) / (60 * f)) | 0x80;
    p[4] = bcd(a / (3600 * f)) | 0xC0;
}
