/*
 * Parses BMP files and packed DIBs into a DibLayout and decodes them into a Picture that keeps the
 * file's depth and palette. ParseLayout checks the info header, masks, colour table and pixel
 * extent. ParseFile adds the 14-byte file header and its pixel offset, while packed DIBs pass
 * offset 0. DecodeLayout then copies uncompressed rows or runs DecodeRle, and the probes report
 * the same layout without decoding. EncodeBmp24 goes the other way, writing a fixed 54-byte header
 * and bottom-up padded rows.
 */
#include "imaging/BmpFormat.h"

#include <cstring>
#include <new>

namespace imaging {

namespace {

// Compression values as stored at offset 16 of a 40-byte or larger info header.
enum : uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitfields = 3, kAlphaBitfields = 6 };

struct DibLayout {
    int width = 0;
    int height = 0;
    bool topDown = false;
    int bits = 0;
    uint32_t compression = 0;
    uint32_t masks[3] = {0, 0, 0};
    std::vector<uint32_t> palette;
    size_t pixels = 0; // offset of the pixel data in the buffer
};

// Parses the info header at `at`; pixelOffset 0 means "right after the colour
// table" (packed DIBs), else the offset of the pixel data in the buffer.
bool ParseLayout(const uint8_t* d, size_t size, size_t at, size_t pixelOffset, DibLayout& l) {
    if (at + 4 > size)
        return false;
    const uint32_t hsize = Get32(d + at);
    if (hsize != 12 && (hsize < 40 || hsize > 124))
        return false;
    if (at + hsize > size)
        return false;
    int64_t w, h;
    size_t entry;
    uint32_t used = 0;
    // Header size 12 selects the core layout with 16-bit fields; any size from 40 to 124 uses the
    // 32-bit layout.
    if (hsize == 12) {
        w = Get16(d + at + 4);
        h = Get16(d + at + 6);
        l.bits = Get16(d + at + 10);
        l.compression = kRgb;
        // Core colour-table entries are 3 bytes, the others 4.
        entry = 3;
    } else {
        w = int32_t(Get32(d + at + 4));
        h = int32_t(Get32(d + at + 8));
        l.bits = Get16(d + at + 14);
        l.compression = Get32(d + at + 16);
        // Number of colours used; 0 means the full table for the depth.
        used = Get32(d + at + 32);
        entry = 4;
        // OS/2 2.x headers number their compressions differently.
        if (hsize == 64 && l.compression > kRle4)
            return false;
    }
    // A negative height marks top-down rows: -100 gives height 100 with topDown set.
    if (h < 0) {
        h = -h;
        l.topDown = true;
    }
    if (!SizeAllowed(w, h))
        return false;
    l.width = int(w);
    l.height = int(h);

    size_t table = at + hsize;
    switch (l.bits) {
    case 1:
    case 4:
    case 8:
        if (!(l.compression == kRgb || (l.compression == kRle8 && l.bits == 8) ||
              (l.compression == kRle4 && l.bits == 4)))
            return false;
        break;
    case 16:
    case 32:
        if (l.compression == kRgb) {
            DefaultMasks(l.bits, l.masks);
        } else if (l.compression == kBitfields || l.compression == kAlphaBitfields) {
            const size_t n = l.compression == kBitfields ? 12 : 16;
            // Headers of 52 bytes or more hold the masks themselves at offset 40. Shorter ones are
            // followed by 12 mask bytes, or 16 with alpha, which push the colour table along; only
            // three masks are read.
            size_t from = at + 40;
            if (hsize < 52) { // the masks follow a 40-byte header
                if (table + n > size)
                    return false;
                from = table;
                table += n;
            }
            for (int i = 0; i < 3; ++i)
                l.masks[i] = Get32(d + from + 4 * i);
        } else {
            return false;
        }
        break;
    case 24:
        if (l.compression != kRgb)
            return false;
        break;
    default:
        return false;
    }
    // RLE data is only decoded bottom-up, so a top-down RLE header fails.
    if ((l.compression == kRle8 || l.compression == kRle4) && l.topDown)
        return false;

    size_t afterTable = table;
    if (l.bits <= 8) {
        // For 8 bits full is 256, and a used count of 300 is cut to 256. A pixel offset 64 bytes
        // past the table with 4-byte entries cuts it further, to 16.
        const size_t full = size_t(1) << l.bits;
        size_t n = used ? used : full;
        if (n > full)
            n = full;
        // Writers that leave out unused entries say so only by the pixel offset.
        if (pixelOffset > table && (pixelOffset - table) / entry < n)
            n = (pixelOffset - table) / entry;
        if (table + n * entry > size)
            return false;
        // The palette always has full entries; those the file leaves out stay 0.
        l.palette.assign(full, 0);
        for (size_t i = 0; i < n; ++i) {
            const uint8_t* e = d + table + i * entry;
            l.palette[i] = uint32_t(e[0]) | (uint32_t(e[1]) << 8) | (uint32_t(e[2]) << 16);
        }
        afterTable = table + n * entry;
    } else if (used && used <= 256 && table + size_t(used) * 4 <= size) {
        afterTable = table + size_t(used) * 4; // an optional display palette
    }
    // A nonzero file offset wins over the computed end of the table, so a gap between the table
    // and the pixels is allowed.
    l.pixels = pixelOffset ? pixelOffset : afterTable;
    if (l.pixels >= size)
        return false;
    if (l.compression == kRgb || l.compression == kBitfields || l.compression == kAlphaBitfields) {
        // Only uncompressed layouts have a size known in advance; RLE data is bounded while
        // decoding.
        const uint64_t need = uint64_t(RowBytes(l.width, l.bits)) * uint64_t(l.height);
        if (need > size - l.pixels)
            return false;
    }
    return true;
}

// Four-bit rows hold the even pixel in the high nibble: x 3 sets the low nibble of byte 1.
void SetNibble(uint8_t* row, int x, unsigned v) {
    if (x & 1)
        row[x >> 1] = uint8_t((row[x >> 1] & 0xF0) | (v & 0x0F));
    else
        row[x >> 1] = uint8_t((row[x >> 1] & 0x0F) | (v << 4));
}

// Expands RLE8 or RLE4 data into pic (rows bottom-up, zero-filled). Pixels
// of runs and literals beyond the row's end are dropped; a delta that leaves
// the picture, and data that ends before every row is done, fail.
bool DecodeRle(const uint8_t* d, size_t size, size_t at, bool four, Picture& pic) {
    const int w = pic.width, h = pic.height;
    const size_t stride = pic.Stride();
    int x = 0, r = 0; // r counts rows from the bottom
    size_t i = at;
    // Each step reads a two-byte code. A nonzero first byte is a run of that many copies of the
    // second byte; a zero first byte makes the second byte an escape.
    while (r < h) {
        if (i + 2 > size)
            return false;
        const unsigned a = d[i], b = d[i + 1];
        i += 2;
        uint8_t* row = pic.rows.data() + size_t(r) * stride;
        if (a) {
            // Runs past the row's end (some writers encode the row padding)
            // are cut at the picture's edge.
            for (unsigned k = 0; k < a && x < w; ++k, ++x) {
                // In RLE4 a run alternates the value's high and low nibbles, starting with the
                // high one.
                if (four)
                    SetNibble(row, x, (k & 1) ? (b & 0x0F) : (b >> 4));
                else
                    row[x] = uint8_t(b);
            }
            continue;
        }
        if (b == 0) { // end of line
            x = 0;
            ++r;
        } else if (b == 1) { // end of bitmap
            return true;
        } else if (b == 2) { // delta
            if (i + 2 > size)
                return false;
            x += d[i];
            // A delta moves right and up, since rows count from the bottom. Landing on the row
            // just past the top at column 0 ends the loop as a finished picture.
            r += d[i + 1];
            i += 2;
            if (x > w || r > h || (r == h && x > 0))
                return false;
        } else { // literal pixels, padded to a 16-bit boundary
            // RLE4 packs two pixels per byte, so 5 literal pixels take 3 bytes and advance 4 with
            // padding; in RLE8, 3 pixels also advance 4.
            const size_t bytes = four ? (b + 1) / 2 : b;
            if (i + bytes > size)
                return false;
            for (unsigned k = 0; k < b && x < w; ++k, ++x) {
                if (four)
                    SetNibble(row, x, (k & 1) ? (d[i + k / 2] & 0x0F) : (d[i + k / 2] >> 4));
                else
                    row[x] = d[i + k];
            }
            i += (bytes + 1) & ~size_t(1);
        }
    }
    // Filling every row without an end-of-bitmap code also succeeds.
    return true;
}

bool DecodeLayout(const uint8_t* d, size_t size, const DibLayout& l, Picture& out) {
    // Builds into a local picture, so out is left untouched on any failure, including a failed
    // allocation.
    Picture pic;
    pic.width = l.width;
    pic.height = l.height;
    pic.bits = l.bits;
    pic.palette = l.palette;
    std::memcpy(pic.masks, l.masks, sizeof pic.masks);
    const size_t stride = pic.Stride();
    try {
        pic.rows.assign(stride * size_t(l.height), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (l.compression == kRle8 || l.compression == kRle4) {
        if (!DecodeRle(d, size, l.pixels, l.compression == kRle4, pic))
            return false;
    } else if (!l.topDown) {
        // Bottom-up file rows match the buffer's bottom-up order and copy in one block; top-down
        // rows go one at a time through Row.
        std::memcpy(pic.rows.data(), d + l.pixels, stride * size_t(l.height));
    } else {
        for (int y = 0; y < l.height; ++y)
            std::memcpy(pic.Row(y), d + l.pixels + size_t(y) * stride, stride);
    }
    out = std::move(pic);
    return true;
}

bool ParseFile(const uint8_t* d, size_t size, DibLayout& l) {
    // 26 bytes cover the 14-byte file header and the smallest (core) info header. The pixel offset
    // is read from byte 10.
    if (size < 14 + 12 || d[0] != 'B' || d[1] != 'M')
        return false;
    const uint32_t off = Get32(d + 10);
    return ParseLayout(d, size, 14, off, l);
}

} // namespace

bool ProbeBmp(const uint8_t* data, size_t size, PictureFacts& facts) {
    DibLayout l;
    if (!ParseFile(data, size, l))
        return false;
    // Format code 2 marks RLE8, 3 marks RLE4 and 1 covers everything else.
    facts.code = l.compression == kRle8 ? 2 : l.compression == kRle4 ? 3 : 1;
    facts.width = l.width;
    facts.height = l.height;
    facts.bits = l.bits;
    return true;
}

bool DecodeBmp(const uint8_t* data, size_t size, Picture& out) {
    DibLayout l;
    return ParseFile(data, size, l) && DecodeLayout(data, size, l, out);
}

bool ProbePackedDib(const uint8_t* data, size_t size, PictureFacts& facts) {
    DibLayout l;
    if (!ParseLayout(data, size, 0, 0, l))
        return false;
    // A packed DIB reports code 1 whatever its compression.
    facts.code = 1;
    facts.width = l.width;
    facts.height = l.height;
    facts.bits = l.bits;
    return true;
}

bool DecodePackedDib(const uint8_t* data, size_t size, Picture& out) {
    DibLayout l;
    return ParseLayout(data, size, 0, 0, l) && DecodeLayout(data, size, l, out);
}

std::vector<uint8_t> EncodeBmp24(const View24& pic) {
    const size_t stride = RowBytes(pic.width, 24);
    const size_t bytes = stride * size_t(pic.height);
    std::vector<uint8_t> out(54 + bytes, 0);
    out[0] = 'B';
    out[1] = 'M';
    // Total file size goes at byte 2, pixel offset 54 at byte 10, and the info header starts at
    // byte 14.
    Put32(&out[2], uint32_t(out.size()));
    Put32(&out[10], 54);
    WriteDibHeader24(pic.width, pic.height, &out[14]);
    // Picture row 0 is the top, so it lands in the last stored row. Only width*3 bytes are copied,
    // and the padding keeps the zeros from construction.
    for (int y = 0; y < pic.height; ++y)
        std::memcpy(&out[54] + size_t(pic.height - 1 - y) * stride, pic.Row(y),
                    size_t(pic.width) * 3);
    return out;
}

} // namespace imaging
