/*
 * Decodes PCX pictures. ParseHeader checks the 128-byte header and derives the size and plane
 * layout. Unpack expands the run-length or raw stream after the header into lineBytes x planes x
 * height bytes. DecodePcx then maps each pixel into a 24-bit picture, either through the header
 * palette or the trailing palette, or straight from three colour planes. ProbePcx runs only
 * ParseHeader, so both entry points accept the same headers.
 */
#include "imaging/PcxFormat.h"

#include <algorithm>

namespace imaging {

namespace {

// Layout as read from the header; lineBytes may exceed the bytes the width needs, and the extra
// bytes of each plane row are skipped.
struct PcxLayout {
    int width = 0;
    int height = 0;
    int bits = 0; // bits per pixel in one plane
    int planes = 0;
    size_t lineBytes = 0; // bytes of one plane's row
    bool rle = true;
};

bool ParseHeader(const uint8_t* d, size_t size, PcxLayout& l) {
    // Byte 1 may be 0, 2, 3, 4 or 5; byte 2 selects raw (0) or run-length (1) data.
    if (size < 128 || d[0] != 0x0A || d[1] > 5 || d[1] == 1 || d[2] > 1)
        return false;
    l.rle = d[2] == 1;
    l.bits = d[3];
    const int64_t x0 = Get16(d + 4), y0 = Get16(d + 6), x1 = Get16(d + 8), y1 = Get16(d + 10);
    l.planes = d[65];
    l.lineBytes = Get16(d + 66);
    // Corners are inclusive, so x0 = 0 and x1 = 639 give a width of 640; signed 64-bit values keep
    // a reversed pair from wrapping.
    if (x1 < x0 || y1 < y0 || !SizeAllowed(x1 - x0 + 1, y1 - y0 + 1))
        return false;
    l.width = int(x1 - x0 + 1);
    l.height = int(y1 - y0 + 1);
    // Only these depth and plane pairs are decoded, and each pair maps to one branch of
    // DecodePcx's pixel loop.
    const bool ok = (l.bits == 1 && l.planes >= 1 && l.planes <= 4) ||
                    ((l.bits == 2 || l.bits == 4) && l.planes == 1) ||
                    (l.bits == 8 && (l.planes == 1 || l.planes == 3 || l.planes == 4));
    if (!ok)
        return false;
    // Each plane row must hold the width's bits: 10 pixels at 1 bit need at least (10 + 7) / 8 = 2
    // bytes.
    if (l.lineBytes < (size_t(l.width) * l.bits + 7) / 8)
        return false;
    return true;
}

// Runs of the RLE stream may cross rows and planes: the decoded stream is
// lineBytes x planes x height bytes. Data that ends early fails.
bool Unpack(const uint8_t* d, size_t size, const PcxLayout& l, std::vector<uint8_t>& out) {
    const uint64_t total = uint64_t(l.lineBytes) * l.planes * l.height;
    if (total > uint64_t(kMaxPixels) * 4)
        return false;
    // Every input byte gives at most 63 output bytes.
    if (l.rle && total > (uint64_t(size) - 128) * 63)
        return false;
    if (!l.rle && total > uint64_t(size) - 128)
        return false;
    out.resize(size_t(total));
    if (!l.rle) {
        std::copy(d + 128, d + 128 + total, out.begin());
        return true;
    }
    size_t i = 128, o = 0;
    while (o < total) {
        if (i >= size)
            return false;
        uint8_t c = d[i++];
        size_t run = 1;
        // With the top two bits set, the low six bits give the count and the next byte gives the
        // value, so 0xC5 0x20 yields five 0x20 bytes and 0xC0 yields none.
        if ((c & 0xC0) == 0xC0) {
            run = c & 0x3F;
            if (i >= size)
                return false;
            c = d[i++];
        }
        if (run > total - o)
            run = total - o; // a run may spill past the last row; the spill is dropped
        std::fill_n(out.begin() + o, run, c);
        o += run;
    }
    return true;
}

} // namespace

bool ProbePcx(const uint8_t* data, size_t size, PictureFacts& facts) {
    PcxLayout l;
    if (!ParseHeader(data, size, l))
        return false;
    facts.code = 19;
    facts.width = l.width;
    facts.height = l.height;
    facts.bits = l.bits * l.planes;
    return true;
}

bool DecodePcx(const uint8_t* d, size_t size, Picture& out) {
    PcxLayout l;
    std::vector<uint8_t> data;
    if (!ParseHeader(d, size, l) || !Unpack(d, size, l, data))
        return false;
    Picture pic;
    if (!Make24(pic, l.width, l.height))
        return false;

    // Palette: 256 entries after a 0x0C byte at the end for 8 bits, else the
    // 16 entries of the header; a two-colour picture without one is black and white.
    uint32_t pal[256] = {};
    const bool vga = l.bits == 8 && l.planes == 1;
    if (vga) {
        // The palette is the last 768 bytes, and the byte just before them must be 0x0C.
        if (size < 128 + 769 || d[size - 769] != 0x0C)
            return false;
        for (int i = 0; i < 256; ++i) {
            const uint8_t* e = d + size - 768 + 3 * i;
            pal[i] = (uint32_t(e[0]) << 16) | (uint32_t(e[1]) << 8) | e[2];
        }
    } else {
        for (int i = 0; i < 16; ++i) {
            const uint8_t* e = d + 16 + 3 * i;
            pal[i] = (uint32_t(e[0]) << 16) | (uint32_t(e[1]) << 8) | e[2];
        }
        if (l.bits == 1 && l.planes == 1 && pal[0] == 0 && pal[1] == 0)
            pal[1] = 0xFFFFFF;
    }

    const size_t plane = l.lineBytes;
    for (int y = 0; y < l.height; ++y) {
        // A row's planes lie one after another, each lineBytes long.
        const uint8_t* s = data.data() + size_t(y) * plane * l.planes;
        uint8_t* o = pic.Row(y);
        for (int x = 0; x < l.width; ++x, o += 3) {
            uint32_t c;
            if (l.bits == 8 && l.planes >= 3) {
                c = (uint32_t(s[x]) << 16) | (uint32_t(s[plane + x]) << 8) | s[2 * plane + x];
            } else if (l.bits == 8) {
                c = pal[s[x]];
            } else if (l.bits == 1) {
                unsigned idx = 0;
                // Plane p supplies bit p of the index, so four 1-bit planes address the 16 header
                // entries.
                for (int p = 0; p < l.planes; ++p)
                    idx |= ((s[p * plane + x / 8] >> (7 - x % 8)) & 1u) << p;
                c = pal[idx];
            } else {
                // Pixels are packed from the high bits: at 2 bits, x = 5 sits in byte 1, shifted
                // right by 8 - 2 x 2 = 4.
                const int per = 8 / l.bits;
                const unsigned v =
                    (s[x / per] >> (8 - l.bits * (x % per + 1))) & ((1u << l.bits) - 1);
                c = pal[v];
            }
            // Palette entries are 0x00RRGGBB, so the row is written blue, green, red.
            o[0] = uint8_t(c);
            o[1] = uint8_t(c >> 8);
            o[2] = uint8_t(c >> 16);
        }
    }
    out = std::move(pic);
    return true;
}

} // namespace imaging
