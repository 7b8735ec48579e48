// libFuzzer target over the deck controller's reply decoders: every 11-byte
// window of the input is decoded as a status-sense reply (mode, frame rate,
// signed time code and its text), as a transport detail reply and as a power
// sense; a short input is a short reply.
#include "device/DeckStatus.h"

#include <cstdio>
#include <cstring>

namespace {

void Check(bool ok) {
    if (!ok)
        __builtin_trap();
}

bool KnownMode(int m) {
    switch (m) {
    case dmPlay:
    case dmReversePlay:
    case dmSlowForward:
    case dmSlowReverse:
    case dmSearchForward:
    case dmSearchReverse:
        return true;
    default:
        return false;
    }
}

// The time-code pack of a position: flag bits in place, each number two BCD
// digits within its range.
void CheckPack(int frames, int fps, int mode) {
    uint8_t pack[TimecodePackBytes + 1];
    pack[TimecodePackBytes] = 0x5A;
    MakeTimecodePack(frames, fps, mode, pack);
    Check(pack[0] == 0x13 && pack[TimecodePackBytes] == 0x5A);
    // Frames and hours: two flag bits over two bits of tens; seconds and
    // minutes: one flag bit over three bits of tens.
    Check((pack[1] & 0xC0) == 0xC0 && (pack[2] & 0x80) && (pack[3] & 0x80) &&
          (pack[4] & 0xC0) == 0xC0);
    const int limits[5] = {0, fps == 25 ? 25 : 30, 60, 60, 40};
    for (int i = 1; i < TimecodePackBytes; ++i) {
        const int tens = (pack[i] >> 4) & (i == 2 || i == 3 ? 7 : 3), units = pack[i] & 0x0F;
        Check(units <= 9 && tens * 10 + units < limits[i]);
    }
}

void DecodeOne(const uint8_t* r, size_t len) {
    DeckStatus s;
    const bool decoded = DecodeDeckStatus(r, len, s);
    Check(decoded == (len >= size_t(FrameBytes)));
    if (decoded && !s.executing) {
        Check(s.rawMode <= 15 && s.moving == (s.rawMode == 6 || s.rawMode == 7));
        if (s.hasTimecode) {
            Check(s.fps == 25 || s.fps == 30);
            Check(s.hours <= 63 && s.minutes <= 63 && s.seconds <= 63 && s.frames <= 63);
            const int value = ((s.hours * 60 + s.minutes) * 60 + s.seconds) * s.fps + s.frames;
            Check(s.count == (s.negative ? -value : value));
            // The text is always 12 characters and reads back as the fields.
            char text[TimecodeTextSize + 8];
            std::memset(text, 'x', sizeof text);
            FormatTimecode(s, text);
            Check(std::strlen(text) == 12 && text[12] == 0 && text[13] == 'x');
            Check(text[0] == (s.negative ? '-' : ' '));
            int h = -1, m = -1, sec = -1, f = -1;
            Check(std::sscanf(text + 1, "%2d:%2d:%2d:%2d", &h, &m, &sec, &f) == 4);
            Check(h == s.hours && m == s.minutes && sec == s.seconds && f == s.frames);
        }
        const int row = DeckCommandRow(s.rawMode);
        Check(row >= -1 && row < DeckCommandCount);
        if (s.hasTimecode)
            CheckPack(s.count, s.fps, s.rawMode);
    }
    for (int raw = 6; raw <= 7; ++raw) {
        const int mode = DecodeModeDetail(r, len, raw);
        Check(mode == -1 || mode == raw || KnownMode(mode));
        if (mode >= 0) {
            const int row = DeckCommandRow(mode);
            Check(row >= 0 && row < DeckCommandCount);
        }
    }
    Check(DecodePowerState(r, len) <= 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* d, size_t n) {
    // Read from a buffer of exactly the bytes that came, so a read past them
    // shows.
    uint8_t* in = new uint8_t[n ? n : 1];
    std::memcpy(in, d, n);
    if (n < size_t(FrameBytes))
        DecodeOne(in, n);
    // Any position, rate and mode for the pack, as far as the input gives them.
    if (n >= 6) {
        int32_t frames;
        std::memcpy(&frames, in, 4);
        CheckPack(frames, in[4], in[5] & 0x3F);
    }
    for (size_t pos = 0; pos + FrameBytes <= n; ++pos)
        DecodeOne(in + pos, n - pos < 16 ? n - pos : FrameBytes);
    delete[] in;
    return 0;
}
