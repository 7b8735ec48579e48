/*
 * Keeps the size limits, allocates 24-bit pictures, converts palette and masked pictures to 24
 * bits, and writes packed DIB headers. Every picture stores its rows bottom-up, each padded to
 * RowBytes. ConvertTo24 therefore addresses rows only through Row(y), and the DIB sizes use the
 * same stride.
 */
#include "imaging/Picture.h"

#include <cstring>
#include <new>

namespace imaging {

bool SizeAllowed(int64_t width, int64_t height) {
    // Both sides are checked to be at most kMaxSide before the product is taken, so the int64
    // multiplication cannot overflow.
    return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide &&
           width * height <= kMaxPixels;
}

bool Make24(Picture& pic, int width, int height, uint8_t fill) {
    // Reset first so that a failure leaves an empty picture.
    pic = Picture{};
    if (!SizeAllowed(width, height))
        return false;
    try {
        // Width 5 at 24 bits gives rows of 16 bytes: 15 bytes of pixels plus one byte of padding.
        pic.rows.assign(RowBytes(width, 24) * size_t(height), fill);
    } catch (const std::bad_alloc&) {
        return false;
    }
    pic.width = width;
    pic.height = height;
    pic.bits = 24;
    return true;
}

void DefaultMasks(int bits, uint32_t masks[3]) {
    if (bits == 16) {
        masks[0] = 0x7C00;
        masks[1] = 0x03E0;
        masks[2] = 0x001F;
    } else {
        masks[0] = 0xFF0000;
        masks[1] = 0x00FF00;
        masks[2] = 0x0000FF;
    }
}

namespace {

// Extracts a masked channel and widens it to 8 bits by repeating its bits
// (5 bits abcde give abcdeabc), as common readers do.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    int width = 0;
    explicit Channel(uint32_t m) : mask(m) {
        if (!m)
            return;
        // Counts trailing zeros, then the set bits above them: 0x03E0 gives shift 5 and width 5.
        // This runs only for a nonzero mask, so the loop ends.
        while (!((m >> shift) & 1))
            ++shift;
        for (uint32_t v = m >> shift; v; v >>= 1)
            ++width;
    }
    uint8_t operator()(uint32_t v) const {
        if (!width)
            return 0;
        const uint32_t c = (v & mask) >> shift;
        // Wider channels keep their top 8 bits; mask 0xFF0000 gives width 8 and leaves c
        // unchanged.
        if (width >= 8)
            return uint8_t(c >> (width - 8));
        uint32_t out = 0;
        // For width 5 the loop ORs in c << 3, then c >> 2, and stops at s = -7.
        for (int s = 8 - width; s > -width; s -= width)
            out |= s >= 0 ? c << s : c >> -s;
        return uint8_t(out);
    }
};

} // namespace

bool ConvertTo24(const Picture& in, Picture& out) {
    Picture res;
    if (!Make24(res, in.width, in.height))
        return false;
    const Channel r(in.masks[0]), g(in.masks[1]), b(in.masks[2]);
    const size_t n = in.palette.size();
    for (int y = 0; y < in.height; ++y) {
        const uint8_t* s = in.Row(y);
        uint8_t* d = res.Row(y);
        switch (in.bits) {
        case 24:
            std::memcpy(d, s, size_t(in.width) * 3);
            break;
        case 1:
        case 4:
        case 8: {
            const int per = 8 / in.bits;
            const unsigned m = (1u << in.bits) - 1;
            for (int x = 0; x < in.width; ++x) {
                const int shift = 8 - in.bits * (x % per + 1);
                const unsigned i = (s[x / per] >> shift) & m;
                // Indices past the end of the palette come out black.
                const uint32_t c = i < n ? in.palette[i] : 0;
                d[3 * x] = uint8_t(c);
                d[3 * x + 1] = uint8_t(c >> 8);
                d[3 * x + 2] = uint8_t(c >> 16);
            }
            break;
        }
        case 16:
        case 32:
            for (int x = 0; x < in.width; ++x) {
                // 16- and 32-bit pixels are read little-endian and split by the masks into blue,
                // green and red.
                const uint32_t v = in.bits == 16 ? Get16(s + 2 * x) : Get32(s + 4 * x);
                d[3 * x] = b(v);
                d[3 * x + 1] = g(v);
                d[3 * x + 2] = r(v);
            }
            break;
        // Other depths fail before out is touched.
        default:
            return false;
        }
    }
    out = std::move(res);
    return true;
}

size_t PackedDibHeaderSize(const Picture& pic) {
    if (pic.bits <= 8)
        return 40 + 4 * pic.palette.size();
    if (pic.bits == 16 || pic.bits == 32)
        return 40 + 12;
    return 40;
}

size_t PackedDibSize(const Picture& pic) {
    // Header plus padded rows, for example 40 + 4 x 256 header bytes for an 8-bit picture with a
    // full palette.
    return PackedDibHeaderSize(pic) + pic.Stride() * size_t(pic.height);
}

static void WriteInfoHeader(int width, int height, int bits, uint32_t compression, uint32_t colours,
                            uint8_t* out) {
    // Unset fields stay zero. The positive height marks the rows as bottom-up, matching how
    // Picture keeps them.
    std::memset(out, 0, 40);
    Put32(out, 40);
    Put32(out + 4, uint32_t(width));
    Put32(out + 8, uint32_t(height));
    Put16(out + 12, 1);
    Put16(out + 14, uint32_t(bits));
    Put32(out + 16, compression);
    Put32(out + 20, uint32_t(RowBytes(width, bits) * size_t(height)));
    Put32(out + 32, colours);
}

void WriteDibHeader24(int width, int height, uint8_t* out) {
    WriteInfoHeader(width, height, 24, 0, 0, out);
}

void WritePackedDibHeader(const Picture& pic, uint8_t* out) {
    if (pic.bits <= 8) {
        WriteInfoHeader(pic.width, pic.height, pic.bits, 0, uint32_t(pic.palette.size()), out);
        // The top byte of each entry is cleared, so entries land as blue, green, red, zero.
        for (size_t i = 0; i < pic.palette.size(); ++i)
            Put32(out + 40 + 4 * i, pic.palette[i] & 0xFFFFFF);
    } else if (pic.bits == 16 || pic.bits == 32) {
        WriteInfoHeader(pic.width, pic.height, pic.bits, 3 /* BI_BITFIELDS */, 0, out);
        // The three masks follow the 40-byte header, red first; these are the 12 bytes
        // PackedDibHeaderSize counts.
        for (int i = 0; i < 3; ++i)
            Put32(out + 40 + 4 * i, pic.masks[i]);
    } else {
        WriteInfoHeader(pic.width, pic.height, pic.bits, 0, 0, out);
    }
}

} // namespace imaging
