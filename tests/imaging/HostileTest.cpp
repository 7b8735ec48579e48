// Pictures built byte by byte: the BMP and PCX variants no common tool
// writes, and a table of truncated, corrupt and hostile files, which must
// give no picture (and no crash, hang or outsized allocation).
#include "ImagingTestSupport.h"

#include "TestSupport.h"
#include "imaging/Decode.h"
#include "imaging/Picture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace imgtest;
using imaging::Picture;
using imaging::Put16;
using imaging::Put32;
using Bytes_ = std::vector<uint8_t>;

namespace {

// A BMP file: 14-byte file header, info header of hsize bytes (12: OS/2
// core header), palette (4 bytes an entry, 3 with a core header), pixels.
Bytes_ MakeBmp(int w, int h, int bits, uint32_t compression, const std::vector<uint32_t>& palette,
               const Bytes_& pixels, uint32_t hsize = 40, uint32_t clrUsed = 0) {
    // A core header (12 bytes) has 3-byte palette entries and the others have 4. The pixel offset
    // is 14 + hsize + the palette bytes. For example, a 40-byte header with 16 entries gives 14 +
    // 40 + 64 = 118.
    const size_t entry = hsize == 12 ? 3 : 4;
    const size_t off = 14 + hsize + palette.size() * entry;
    Bytes_ f(off, 0);
    f[0] = 'B';
    f[1] = 'M';
    Put32(&f[10], uint32_t(off));
    Put32(&f[14], hsize);
    // The core header stores width, height, planes and bits as 16-bit fields at 18 to 24. The
    // longer header uses 32-bit width and height at 18 and 22, planes at 26, bits at 28,
    // compression at 30 and colours used at 46.
    if (hsize == 12) {
        Put16(&f[18], uint32_t(w));
        Put16(&f[20], uint32_t(h));
        Put16(&f[22], 1);
        Put16(&f[24], uint32_t(bits));
    } else {
        Put32(&f[18], uint32_t(w));
        Put32(&f[22], uint32_t(h));
        Put16(&f[26], 1);
        Put16(&f[28], uint32_t(bits));
        Put32(&f[30], compression);
        // A clrUsed of 0 writes the palette's own entry count.
        Put32(&f[46], clrUsed ? clrUsed : uint32_t(palette.size()));
    }
    // Palette values are written as 0xRRGGBB, and k = 0 takes the low byte, so blue is stored
    // first.
    for (size_t i = 0; i < palette.size(); ++i)
        for (size_t k = 0; k < 3; ++k)
            f[14 + hsize + i * entry + k] = uint8_t(palette[i] >> (8 * k)); // blue, green, red
    f.insert(f.end(), pixels.begin(), pixels.end());
    // The file size at offset 2 is written last, once the pixels have been appended.
    Put32(&f[2], uint32_t(f.size()));
    return f;
}

// In this palette index 1 is red, 2 green, 3 blue and 15 white; the tests compare decoded colours
// against its entries.
const std::vector<uint32_t> kPal16 = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF,
                                      0xFF00FF, 0x808080, 0x800000, 0x008000, 0x000080, 0x808000,
                                      0x008080, 0x800080, 0xC0C0C0, 0xFFFFFF};

// A PCX file: header, then the RLE-coded bytes (each byte coded as a run of one
// or, when it looks like a run marker, as a counted run).
Bytes_ MakePcx(int w, int h, int bits, int planes, size_t lineBytes, const Bytes_& decoded,
               const std::vector<uint32_t>& palette16 = {}) {
    // The 128-byte header holds the marker 0x0A, version 5, encoding 1 and the bits at byte 3. The
    // last x and y are w - 1 and h - 1 at 8 and 10, with the first x and y left at 0. The
    // 16-colour palette is at 16 as RGB triples, the planes at 65 and the bytes per line at 66.
    Bytes_ f(128, 0);
    f[0] = 0x0A;
    f[1] = 5;
    f[2] = 1;
    f[3] = uint8_t(bits);
    Put16(&f[8], uint32_t(w - 1));
    Put16(&f[10], uint32_t(h - 1));
    for (size_t i = 0; i < palette16.size() && i < 16; ++i) {
        f[16 + 3 * i] = uint8_t(palette16[i] >> 16);
        f[17 + 3 * i] = uint8_t(palette16[i] >> 8);
        f[18 + 3 * i] = uint8_t(palette16[i]);
    }
    f[65] = uint8_t(planes);
    Put16(&f[66], uint32_t(lineBytes));
    for (uint8_t b : decoded) {
        // A byte whose top two bits are set would read as a run count, so it is written as 0xC1 (a
        // run of one) followed by the byte itself. For example, 0xC5 becomes C1 C5.
        if ((b & 0xC0) == 0xC0)
            f.push_back(0xC1);
        f.push_back(b);
    }
    return f;
}

// Goes through DecodePicture, which accepts any format, so the content alone must select the BMP
// or PCX decoder.
bool Decode(const Bytes_& f, Picture& pic) {
    return imaging::DecodePicture(f.data(), f.size(), pic);
}

// Packs the three bytes at (x, y) as 0xRRGGBB, the same form as the palette constants.
uint32_t ColourAt(const Rgb& r, int x, int y) {
    const uint8_t* p = r.At(x, y);
    return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
}

} // namespace

TEST(BuiltBmp, Rle4RunsLiteralsAndEnds) {
    // Bottom row: a run of 4 alternating 1, 2. Top row: literal 3, 1, 2, then a run of one 3.
    const Bytes_ data = {0x04, 0x12, 0x00, 0x00, 0x00, 0x03, 0x31,
                         0x20, 0x01, 0x30, 0x00, 0x00, 0x00, 0x01};
    Picture pic;
    // Compression 2 with 4 bits is RLE4. Trace: 04 12 gives the bottom row 1, 2, 1, 2, then 00 00
    // ends the line. 00 03 31 20 is a literal of 3, 1, 2, then 01 30 is a run of one 3, 00 00 ends
    // the line and 00 01 ends the bitmap.
    ASSERT_TRUE(Decode(MakeBmp(4, 2, 4, 2, kPal16, data), pic));
    EXPECT_EQ(pic.bits, 4);
    const Rgb r = FromPicture(pic);
    // BMP rows are stored bottom first, so the second coded row is the top row, y = 0.
    const uint32_t top[4] = {0x0000FF, 0xFF0000, 0x00FF00, 0x0000FF};
    const uint32_t bottom[4] = {0xFF0000, 0x00FF00, 0xFF0000, 0x00FF00};
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(ColourAt(r, x, 0), top[x]) << x;
        EXPECT_EQ(ColourAt(r, x, 1), bottom[x]) << x;
    }
}

TEST(BuiltBmp, Rle8DeltaSkipsToIndexZero) {
    // 4 x 3: delta (1, 1) from the start, a run of two 5s, end of bitmap.
    const Bytes_ data = {0x00, 0x02, 0x01, 0x01, 0x02, 0x05, 0x00, 0x01};
    // Every index other than 0 and 5 is dark grey, so a skipped pixel read as any index other than
    // 0 would show up.
    std::vector<uint32_t> pal(6, 0x101010);
    pal[0] = 0x000000;
    pal[5] = 0xABCDEF;
    Picture pic;
    ASSERT_TRUE(Decode(MakeBmp(4, 3, 8, 1, pal, data), pic));
    const Rgb r = FromPicture(pic);
    // Row 1 from the bottom is the middle row (y = 1 from the top).
    EXPECT_EQ(ColourAt(r, 0, 1), 0u);
    EXPECT_EQ(ColourAt(r, 1, 1), 0xABCDEFu);
    EXPECT_EQ(ColourAt(r, 2, 1), 0xABCDEFu);
    EXPECT_EQ(ColourAt(r, 3, 1), 0u);
    // The top row is never coded, because 00 01 ends the bitmap, so it also reads as index 0.
    EXPECT_EQ(ColourAt(r, 1, 0), 0u);
}

TEST(BuiltBmp, TopDownCoreHeaderAndOutOfRangeIndices) {
    // 24 bits, rows stored top row first (negative height).
    const Rgb noise = Noise(5, 3, 7);
    Bytes_ rows;
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x)
            rows.insert(rows.end(), {noise.At(x, y)[2], noise.At(x, y)[1], noise.At(x, y)[0]});
        // Each row is 5 × 3 = 15 bytes, and one zero pads it to 16, a multiple of 4.
        rows.push_back(0);
    }
    Picture pic;
    // A height of -3 marks the rows as stored top first, so the noise must come back unflipped.
    ASSERT_TRUE(Decode(MakeBmp(5, -3, 24, 0, {}, rows), pic));
    EXPECT_EQ(MaxDiff(FromPicture(pic), noise), 0);

    // OS/2 core header with 3-byte palette entries, 8 bits.
    ASSERT_TRUE(Decode(MakeBmp(2, 1, 8, 0, {0x112233, 0x445566}, {1, 0, 0, 0}, 12), pic));
    Rgb r = FromPicture(pic);
    // Pixel 0 holds index 1 and pixel 1 holds index 0. The two trailing zeros pad the row to 4
    // bytes.
    EXPECT_EQ(ColourAt(r, 0, 0), 0x445566u);
    EXPECT_EQ(ColourAt(r, 1, 0), 0x112233u);

    // Two palette entries, pixel indices 200 and 1: the missing entry is black.
    ASSERT_TRUE(Decode(MakeBmp(2, 1, 8, 0, {0xFFFFFF, 0x00FF00}, {200, 1, 0, 0}), pic));
    r = FromPicture(pic);
    // Index 200 lies past the two palette entries and reads as black, not as a byte beyond the
    // palette.
    EXPECT_EQ(ColourAt(r, 0, 0), 0u);
    EXPECT_EQ(ColourAt(r, 1, 0), 0x00FF00u);

    // 16 bits without masks: 5-5-5.
    ASSERT_TRUE(Decode(MakeBmp(1, 1, 16, 0, {}, {0x60, 0x7C, 0, 0}), pic)); // red 31, green 3
    r = FromPicture(pic);
    // The little-endian value 0x7C60 has bits 14-10 all set (red 31) and bits 9-5 equal to 3
    // (green). These must widen to 0xFF and 0x18.
    EXPECT_EQ(ColourAt(r, 0, 0), 0xFF1800u);
}

TEST(BuiltPcx, PlanesAndPalettes) {
    Picture pic;
    // 16 colours as four 1-bit planes: pixel x has index x (0..4).
    // Plane p, bit 7 - x holds bit p of the index.
    Bytes_ planes;
    // For each plane, the byte sets bit 7 - x where bit p of x is set. For example, plane 0 covers
    // x = 1 and 3, giving 0x40 | 0x10 = 0x50. Each plane's line is 2 bytes, the second being zero.
    for (int p = 0; p < 4; ++p) {
        uint8_t b = 0;
        for (int x = 0; x < 5; ++x)
            if ((x >> p) & 1)
                b |= uint8_t(0x80 >> x);
        planes.insert(planes.end(), {b, 0});
    }
    ASSERT_TRUE(Decode(MakePcx(5, 1, 1, 4, 2, planes, kPal16), pic));
    Rgb r = FromPicture(pic);
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(ColourAt(r, x, 0), kPal16[x]) << x;

    // One plane of 1 bit without a palette: black and white.
    ASSERT_TRUE(Decode(MakePcx(3, 1, 1, 1, 2, {0xA0, 0x00}), pic));
    r = FromPicture(pic);
    // 0xA0 is 1010 0000, so pixels 0 and 2 are white and pixel 1 is black.
    EXPECT_EQ(ColourAt(r, 0, 0), 0xFFFFFFu);
    EXPECT_EQ(ColourAt(r, 1, 0), 0u);
    EXPECT_EQ(ColourAt(r, 2, 0), 0xFFFFFFu);

    // 4 bits and 2 bits in one plane, header palette.
    ASSERT_TRUE(Decode(MakePcx(3, 1, 4, 1, 2, {0x3F, 0x10}, kPal16), pic));
    r = FromPicture(pic);
    // At 4 bits the bytes 0x3F and 0x10 hold the nibbles 3, F and 1, giving indices 3, 15 and 1.
    EXPECT_EQ(ColourAt(r, 0, 0), kPal16[3]);
    EXPECT_EQ(ColourAt(r, 1, 0), kPal16[15]);
    EXPECT_EQ(ColourAt(r, 2, 0), kPal16[1]);
    // At 2 bits, 0x1B is 00 01 10 11, giving indices 0 to 3 in order.
    ASSERT_TRUE(Decode(MakePcx(4, 1, 2, 1, 2, {0x1B, 0x00}, kPal16), pic));
    r = FromPicture(pic);
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(ColourAt(r, x, 0), kPal16[x]) << x;

    // A run that crosses from one row into the next.
    Bytes_ f = MakePcx(2, 2, 8, 3, 2, {});
    f.insert(f.end(), {0xCC, 0x80}); // 12 bytes of 0x80: both rows, all planes
    // Two pixels, three planes and two bytes per line make 6 bytes a row, so 12 bytes cover both
    // rows. 0xCC is 0xC0 | 12.
    ASSERT_TRUE(Decode(f, pic));
    r = FromPicture(pic);
    // The last pixel of the second row shows that the run carried on across the end of the first
    // row.
    EXPECT_EQ(ColourAt(r, 1, 1), 0x808080u);
}

namespace {

// Each case builds its bytes when it runs, so fixtures are read only as the test executes.
struct Hostile {
    const char* name;
    std::function<Bytes_()> make;
};

Bytes_ Fix(const char* name) {
    return Bytes(Fixture(name));
}

// A keep larger than the file leaves the file as it is.
Bytes_ Cut(Bytes_ f, size_t keep) {
    f.resize(std::min(keep, f.size()));
    return f;
}

// Writes only when all 4 bytes fit, so a file too short for the offset comes back unchanged.
Bytes_ Patch32(Bytes_ f, size_t at, uint32_t v) {
    if (f.size() >= at + 4)
        Put32(&f[at], v);
    return f;
}

Bytes_ Patch16(Bytes_ f, size_t at, uint32_t v) {
    if (f.size() >= at + 2)
        Put16(&f[at], v);
    return f;
}

// Big-endian, as PNG stores its numbers; only the bytes that fit inside the file are written.
Bytes_ Be32(Bytes_ f, size_t at, uint32_t v) {
    for (int i = 0; i < 4 && at + i < f.size(); ++i)
        f[at + i] = uint8_t(v >> (24 - 8 * i));
    return f;
}

// A full 256-entry palette keeps every index in range, so any refusal comes from the RLE codes or
// the sizes.
Bytes_ Rle8(int w, int h, const Bytes_& data) {
    return MakeBmp(w, h, 8, 1, std::vector<uint32_t>(256, 0x123456), data);
}

// Offset of the first JPEG marker m after the start marker.
size_t JpegMarker(const Bytes_& f, int m) {
    // Gives 0 when the marker is not found.
    for (size_t i = 2; i + 1 < f.size(); ++i)
        if (f[i] == 0xFF && f[i + 1] == m)
            return i;
    return 0;
}

// A TIFF's first directory entry with the tag, or 0.
size_t TiffEntry(const Bytes_& f, uint16_t tag) {
    // Handles only little-endian ("I") files. Entries are 12 bytes long and follow the 2-byte
    // count, and the search stops at the first entry that would run past the end.
    if (f.size() < 8 || f[0] != 'I')
        return 0;
    const size_t ifd = imaging::Get32(&f[4]);
    if (ifd + 2 > f.size())
        return 0;
    const size_t n = imaging::Get16(&f[ifd]);
    for (size_t i = 0; i < n && ifd + 2 + 12 * (i + 1) <= f.size(); ++i)
        if (imaging::Get16(&f[ifd + 2 + 12 * i]) == tag)
            return ifd + 2 + 12 * i;
    return 0;
}

const Hostile kHostile[] = {
    {"empty", [] { return Bytes_{}; }},
    {"bmp magic only",
     [] {
         return Bytes_{'B', 'M'};
     }},
    {"bmp header cut", [] { return Cut(Fix("bmp24.bmp"), 30); }},
    {"bmp pixels cut", [] { return Cut(Fix("bmp24.bmp"), 1000); }},
    {"bmp last byte cut",
     [] {
         auto f = Fix("bmp24.bmp");
         return Cut(f, f.size() - 1);
     }},
    {"bmp palette cut", [] { return Cut(Fix("bmp8.bmp"), 14 + 40 + 100); }},
    {"bmp width 0", [] { return Patch32(Fix("bmp24.bmp"), 18, 0); }},
    {"bmp height 0", [] { return Patch32(Fix("bmp24.bmp"), 22, 0); }},
    {"bmp negative width", [] { return Patch32(Fix("bmp24.bmp"), 18, uint32_t(-37)); }},
    {"bmp height INT_MIN", [] { return Patch32(Fix("bmp24.bmp"), 22, 0x80000000u); }},
    {"bmp huge", [] { return Patch32(Patch32(Fix("bmp24.bmp"), 18, 100000), 22, 100000); }},
    {"bmp huge rle8",
     [] {
         // RLE can code this size in a few bytes, so only a size limit stops the 30000 × 30000
         // picture.
         return Rle8(30000, 30000, {0, 1});
     }},
    {"bmp wide beyond side limit",
     [] {
         return Rle8(70000, 1, {0, 1});
     }},
    {"bmp pixel offset past end", [] { return Patch32(Fix("bmp24.bmp"), 10, 0x10000); }},
    {"bmp pixel offset wraps", [] { return Patch32(Fix("bmp24.bmp"), 10, 0xFFFFFFF0u); }},
    {"bmp header size huge", [] { return Patch32(Fix("bmp24.bmp"), 14, 0x7FFFFFFF); }},
    {"bmp header size 8", [] { return Patch32(Fix("bmp24.bmp"), 14, 8); }},
    {"bmp 7 bits", [] { return Patch16(Fix("bmp24.bmp"), 28, 7); }},
    {"bmp embedded jpeg", [] { return Patch32(Fix("bmp24.bmp"), 30, 4); }},
    {"bmp rle8 at 24 bits", [] { return Patch32(Fix("bmp24.bmp"), 30, 1); }},
    {"bmp masks missing", [] { return Cut(MakeBmp(2, 2, 16, 3, {}, {}), 54); }},
    {"bmp palette count huge", [] { return Patch32(Cut(Fix("bmp8.bmp"), 200), 46, 0xFFFFFFFFu); }},
    {"rle8 cut", [] { return Cut(Fix("rle8.bmp"), 1500); }},
    {"rle8 no end",
     [] {
         // A run of four 1s and an end of line, then nothing more: the second row and the
         // end-of-bitmap code never come.
         return Rle8(4, 2, {4, 1, 0, 0});
     }},
    {"rle8 delta below",
     [] {
         // A delta of 5 rows up in a picture only 2 rows tall.
         return Rle8(4, 2, {0, 2, 0, 5, 0, 1});
     }},
    {"rle8 delta right",
     [] {
         // A delta of 9 to the right in a row only 4 pixels wide.
         return Rle8(4, 2, {0, 2, 9, 0, 0, 1});
     }},
    {"rle8 literal past data",
     [] {
         // A literal of 200 pixels with only 2 bytes after it.
         return Rle8(4, 2, {0, 200, 1, 2});
     }},
    {"rle8 delta cut",
     [] {
         // A delta that lacks its second offset byte.
         return Rle8(4, 2, {0, 2, 1});
     }},
    {"rle top-down",
     [] {
         // An RLE picture with a negative, top-first height.
         return MakeBmp(4, -2, 8, 1, std::vector<uint32_t>(4), {0, 1});
     }},
    {"pcx header cut", [] { return Cut(Fix("pcx24.pcx"), 100); }},
    {"pcx data cut", [] { return Cut(Fix("pcx24.pcx"), 400); }},
    {"pcx run value missing",
     [] {
         auto f = MakePcx(4, 1, 8, 3, 4, {});
         // A run marker of 5 with no value byte after it.
         f.push_back(0xC5);
         return f;
     }},
    {"pcx end before start", [] { return Patch16(Fix("pcx24.pcx"), 4, 40); }},
    {"pcx huge", [] { return Patch16(Patch16(Fix("pcx24.pcx"), 8, 65535), 10, 65535); }},
    {"pcx line bytes 0", [] { return Patch16(Fix("pcx24.pcx"), 66, 0); }},
    {"pcx 3 bits",
     [] {
         auto f = Fix("pcx8.pcx");
         f[3] = 3;
         return f;
     }},
    {"pcx 8 bits 2 planes",
     [] {
         auto f = Fix("pcx8.pcx");
         f[65] = 2;
         return f;
     }},
    {"pcx palette missing",
     [] {
         auto f = Fix("pcx8.pcx");
         // Removing the last 769 bytes drops the trailing 256-colour palette and the byte that
         // marks it.
         return Cut(f, f.size() - 769);
     }},
    {"jpeg start only",
     [] {
         // The start marker and a lone 0xFF, with no marker code after it.
         return Bytes_{0xFF, 0xD8, 0xFF};
     }},
    {"jpeg header cut", [] { return Cut(Fix("baseline.jpg"), 200); }},
    {"jpeg scan cut",
     [] {
         auto f = Fix("baseline.jpg");
         return Cut(f, f.size() * 3 / 4);
     }},
    {"progressive cut",
     [] {
         auto f = Fix("progressive.jpg");
         return Cut(f, f.size() * 2 / 3);
     }},
    {"jpeg huge frame",
     [] {
         auto f = Fix("baseline.jpg");
         const size_t sof = JpegMarker(f, 0xC0);
         f[sof + 5] = f[sof + 7] = 0xFF; // 65xxx x 65xxx in an 850-byte file
         f[sof + 6] = f[sof + 8] = 0xD0;
         return f;
     }},
    {"jpeg zero width",
     [] {
         auto f = Fix("baseline.jpg");
         const size_t sof = JpegMarker(f, 0xC0);
         // In the frame header the height sits at offset 5 and the width at 7, so this zeroes the
         // width only.
         f[sof + 7] = f[sof + 8] = 0;
         return f;
     }},
    {"png signature only", [] { return Cut(Fix("rgb.png"), 8); }},
    {"png cut",
     [] {
         auto f = Fix("rgb.png");
         return Cut(f, f.size() / 2);
     }},
    {"png bad crc",
     [] {
         auto f = Fix("rgb.png");
         // Byte 29 is the first byte of the IHDR chunk's CRC (8 signature + 4 length + 4 type + 13
         // data).
         f[29] ^= 0xFF;
         return f;
     }},
    {"png zero width", [] { return Be32(Fix("rgb.png"), 16, 0); }},
    {"png huge", [] { return Be32(Be32(Fix("rgb.png"), 16, 60000), 20, 60000); }},
    {"png bad colour type",
     [] {
         auto f = Fix("rgb.png");
         // Colour type 5 is not one PNG defines.
         f[25] = 5;
         return f;
     }},
    {"tiff cut",
     [] {
         auto f = Fix("lzw.tif");
         return Cut(f, f.size() / 2);
     }},
    {"tiff header only", [] { return Cut(Fix("none.tif"), 8); }},
    {"tiff directory past end", [] { return Patch32(Fix("none.tif"), 4, 0x7FFFFFF0); }},
    {"tiff huge",
     [] {
         auto f = Fix("none.tif");
         // Tags 256 and 257 are the width and height. Patching the type at +2 to 4 makes the value
         // a 32-bit LONG at +8.
         const size_t w = TiffEntry(f, 256), h = TiffEntry(f, 257);
         if (w)
             f = Patch32(Patch16(f, w + 2, 4), w + 8, 60000);
         if (h)
             f = Patch32(Patch16(f, h + 2, 4), h + 8, 60000);
         return f;
     }},
    {"tiff rows beyond its data",
     [] {
         auto f = Fix("none.tif");
         const size_t h = TiffEntry(f, 257);
         // Claims 20000 rows while the file's strip holds only the fixture's 23.
         return h ? Patch32(Patch16(f, h + 2, 4), h + 8, 20000) : f;
     }},
    {"tiff strips past end",
     [] {
         auto f = Fix("none.tif");
         // Tag 273 holds the strip offsets. With a count of 1 the offset sits in the entry itself;
         // otherwise the entry points to an array, whose first offset is patched instead.
         const size_t e = TiffEntry(f, 273);
         if (e && imaging::Get32(&f[e + 4]) == 1)
             f = Patch32(f, e + 8, 0x7FFFFF00);
         else if (e)
             f = Patch32(f, imaging::Get32(&f[e + 8]), 0x7FFFFF00);
         return f;
     }},
    {"gif", [] { return Fix("gif89.gif"); }},
    {"flashpix storage",
     [] {
         // The structured-storage signature padded with zeros to 2048 bytes, with no FlashPix
         // picture inside.
         Bytes_ f = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
         f.resize(2048);
         return f;
     }},
};

class HostileFiles : public ::testing::TestWithParam<Hostile> {};

} // namespace

TEST_P(HostileFiles, GiveNoPicture) {
    const Bytes_ f = GetParam().make();
    Picture pic;
    // Both paths must refuse: the in-memory decode and ImgLoad reading the same bytes from a file.
    EXPECT_FALSE(imaging::DecodePicture(f.data(), f.size(), pic));
    // The same through a file.
    testsupport::TempDir dir;
    // The neutral extension leaves the content alone to choose the decoder.
    const std::string path = dir / "hostile.img";
    ASSERT_TRUE(testsupport::WriteFileBytes(path, std::string(f.begin(), f.end())));
    EXPECT_EQ(ImgLoad(path.c_str(), 0, 0, E, E, E), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Table, HostileFiles, ::testing::ValuesIn(kHostile),
                         [](const auto& info) { return ParamName(info.param.name); });

TEST(HostileFiles, MangledFixturesNeverCrash) {
    // Every fixture with bytes changed at pseudo-random places, and cut at
    // pseudo-random lengths: decoding either fails or gives a picture of a
    // size the headers allow.
    const char* files[] = {"bmp4.bmp",    "bmp8.bmp", "bmp16_565.bmp", "bmp24.bmp",
                           "bmp32bf.bmp", "rle8.bmp", "baseline.jpg",  "progressive.jpg",
                           "cmyk.jpg",    "rgb.png",  "palette.png",   "interlaced.png",
                           "lzw.tif",     "g4.tif",   "jpeg.tif",      "packbits.tif",
                           "pcx8.pcx",    "pcx24.pcx"};
    // A fixed seed makes the changes and cuts the same on every run.
    unsigned state = 12345;
    auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return state >> 8;
    };
    int decoded = 0, refused = 0;
    for (const char* name : files) {
        const Bytes_ orig = Fix(name);
        ASSERT_FALSE(orig.empty()) << name;
        // 18 fixtures times 120 rounds give 2160 mangled files.
        for (int round = 0; round < 120; ++round) {
            Bytes_ f = orig;
            const int changes = 1 + int(next() % 4);
            for (int k = 0; k < changes; ++k) {
                // Mostly the headers, sometimes anywhere.
                const size_t span = (next() & 1) ? std::min<size_t>(f.size(), 160) : f.size();
                f[next() % span] = uint8_t(next());
            }
            // Every fifth round also cuts the file to a random length below its size, which may be
            // zero bytes.
            if (round % 5 == 0)
                f.resize(next() % f.size());
            Picture pic;
            if (imaging::DecodePicture(f.data(), f.size(), pic)) {
                ++decoded;
                // A picture that does decode must have sides that SizeAllowed accepts, and rows of
                // exactly stride × height bytes.
                EXPECT_TRUE(imaging::SizeAllowed(pic.width, pic.height));
                EXPECT_EQ(pic.rows.size(), pic.Stride() * size_t(pic.height));
            } else {
                ++refused;
            }
        }
    }
    // Both counts must be non-zero, so the mangling neither always passes nor always gets refused.
    EXPECT_GT(decoded, 0);
    EXPECT_GT(refused, 0);
}
