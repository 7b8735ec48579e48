// Pictures in memory, laid out as device-independent bitmaps, and the limits
// every decoder and operation keeps to. Pure code over buffers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace imaging {

// Largest picture the library makes: 64 M pixels (192 MB at 24 bits) and
// 65535 pixels a side.
constexpr int64_t kMaxPixels = int64_t(1) << 26;
constexpr int64_t kMaxSide = 65535;

// True when a width x height picture is within the limits (both sides > 0).
bool SizeAllowed(int64_t width, int64_t height);

// Bytes of one pixel row, padded to a multiple of 4.
inline size_t RowBytes(int width, int bits) {
    return ((size_t(width) * size_t(bits) + 31) / 32) * 4;
}

// Read-only view of 24-bit pixel rows stored bottom row first.
struct View24 {
    int width = 0;
    int height = 0;
    size_t stride = 0;
    const uint8_t* bits = nullptr;
    // Row y counted from the top.
    const uint8_t* Row(int y) const { return bits + size_t(height - 1 - y) * stride; }
};

// Writable view of 24-bit pixel rows stored bottom row first.
struct MutView24 {
    int width = 0;
    int height = 0;
    size_t stride = 0;
    uint8_t* bits = nullptr;
    uint8_t* Row(int y) const { return bits + size_t(height - 1 - y) * stride; }
    operator View24() const { return {width, height, stride, bits}; }
};

// A picture of 1, 4, 8, 16, 24 or 32 bits per pixel, rows bottom-up.
struct Picture {
    int width = 0;
    int height = 0;
    int bits = 24;
    std::vector<uint32_t> palette; // 0x00RRGGBB; 2^bits entries for 1, 4 and 8 bits
    uint32_t masks[3] = {0, 0, 0}; // red, green, blue masks of 16 and 32 bits
    std::vector<uint8_t> rows;

    size_t Stride() const { return RowBytes(width, bits); }
    uint8_t* Row(int y) { return rows.data() + size_t(height - 1 - y) * Stride(); }
    const uint8_t* Row(int y) const { return rows.data() + size_t(height - 1 - y) * Stride(); }
    View24 View() const { return {width, height, Stride(), rows.data()}; }
    MutView24 MutView() { return {width, height, Stride(), rows.data()}; }
};

// A 24-bit picture of the size, every byte set to fill; false (picture left
// empty) when the size is not allowed or memory runs out.
bool Make24(Picture& pic, int width, int height, uint8_t fill = 0);

// The picture at 24 bits (a copy when it already is).
bool ConvertTo24(const Picture& in, Picture& out);

// Colour masks: the default masks of 16 bits (5-5-5) and 32 bits (8-8-8).
void DefaultMasks(int bits, uint32_t masks[3]);

// Packed DIB: BITMAPINFOHEADER, colour table or masks, pixel rows.
size_t PackedDibSize(const Picture& pic);
size_t PackedDibHeaderSize(const Picture& pic);
// Writes the header and colour table or masks (PackedDibHeaderSize bytes).
void WritePackedDibHeader(const Picture& pic, uint8_t* out);
// Writes a 24-bit header for width x height.
void WriteDibHeader24(int width, int height, uint8_t* out);

// Little-endian readers and writers.
inline uint16_t Get16(const uint8_t* p) {
    return uint16_t(p[0] | (p[1] << 8));
}
inline uint32_t Get32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline void Put16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void Put32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

} // namespace imaging
