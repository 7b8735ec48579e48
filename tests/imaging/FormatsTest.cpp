// Every format and depth the library reads: format code by content, the
// file information record, the depth ImgLoad keeps, and the pixels against
// ImageMagick's decode of the same file.
#include "ImagingTestSupport.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace imgtest;

namespace {

// One row per fixture: code is the format code expected from the file's content, bits the depth
// after loading, and maxDiff and minPsnr pick which pixel check applies.
struct FormatCase {
    const char* file;
    int code;
    int width, height;
    int bits;    // ImgInfo's bits per pixel after ImgLoad
    int maxDiff; // largest byte difference allowed against ImageMagick; -1: use minPsnr
    double minPsnr;
};

// The JPEG rows and jpeg.tif set maxDiff to -1, so only PSNR of at least 40 dB is checked. Several
// TIFF and PNG rows allow a difference of 1 or 2 for rounding. Every row that is not a BMP expects
// 24 bits after ImgLoad.
const FormatCase kFormats[] = {
    {"bmp1.bmp", 1, 37, 23, 1, 0, 0},
    {"bmp4.bmp", 1, 37, 23, 4, 0, 0},
    {"bmp8.bmp", 1, 37, 23, 8, 0, 0},
    {"bmp16_555.bmp", 1, 37, 23, 16, 0, 0},
    {"bmp16_565.bmp", 1, 37, 23, 16, 0, 0},
    {"bmp24.bmp", 1, 37, 23, 24, 0, 0},
    {"bmp24v5.bmp", 1, 37, 23, 24, 0, 0},
    {"bmp32.bmp", 1, 37, 23, 32, 0, 0},
    {"bmp32bf.bmp", 1, 37, 23, 32, 0, 0},
    {"rle8.bmp", 2, 37, 23, 8, 0, 0},
    {"baseline.jpg", 4, 64, 48, 24, -1, 40},
    {"progressive.jpg", 5, 64, 48, 24, -1, 40},
    {"grey.jpg", 4, 64, 48, 24, -1, 40},
    {"cmyk.jpg", 4, 64, 48, 24, -1, 40},
    {"none.tif", 8, 37, 23, 24, 1, 0},
    {"g4.tif", 9, 37, 23, 24, 0, 0},
    {"packbits.tif", 10, 37, 23, 24, 1, 0},
    {"lzw.tif", 11, 37, 23, 24, 1, 0},
    {"jpeg.tif", 12, 64, 48, 24, -1, 40},
    {"zip.tif", 13, 37, 23, 24, 1, 0},
    {"alpha.tif", 11, 37, 23, 24, 2, 0},
    {"tall.tif", 11, 37, 600, 24, 0, 0},
    {"tiled.tif", 13, 300, 290, 24, 0, 0},
    {"rgb.png", 15, 37, 23, 24, 0, 0},
    {"palette.png", 15, 37, 23, 24, 0, 0},
    {"grey.png", 15, 37, 23, 24, 0, 0},
    {"grey1.png", 15, 37, 23, 24, 0, 0},
    {"rgb16.png", 15, 37, 23, 24, 1, 0}, // 16-bit samples: rounding differs by one
    {"alpha.png", 15, 37, 23, 24, 1, 0},
    {"interlaced.png", 15, 37, 23, 24, 0, 0},
    {"palette-trns.png", 15, 37, 23, 24, 0, 0},
    {"grey-alpha.png", 15, 37, 23, 24, 1, 0},
    {"pcx8.pcx", 19, 37, 23, 24, 0, 0},
    {"pcx24.pcx", 19, 37, 23, 24, 0, 0},
};

class Formats : public ::testing::TestWithParam<FormatCase> {};

} // namespace

TEST_P(Formats, IdentifiesLoadsAndMatchesImageMagick) {
    const FormatCase& c = GetParam();
    const std::string path = Fixture(c.file);

    ImgFileInfoRecord rec{};
    ASSERT_NE(ImgFileInfo(path.c_str(), 0, &rec), 0);
    // The format code is read as a 16-bit little-endian value at byte 28 of the record, so the
    // test also pins where that field sits in the record.
    const auto* raw = reinterpret_cast<const uint8_t*>(&rec);
    EXPECT_EQ(raw[28] | (raw[29] << 8), c.code);
    EXPECT_EQ(rec.fileSize, Bytes(path).size());

    HGLOBAL h = ImgLoad(path.c_str(), 0, 0, E, E, E);
    ASSERT_NE(h, nullptr);
    // Within the 36 bytes ImgInfo fills, the test reads bits per pixel from bytes 0-1, the width
    // as 32 bits at byte 16 and the height at byte 20.
    uint8_t info[36] = {};
    ASSERT_NE(ImgInfo(h, info), 0);
    EXPECT_EQ(info[0] | (info[1] << 8), c.bits);
    EXPECT_EQ(*reinterpret_cast<uint32_t*>(info + 16), uint32_t(c.width));
    EXPECT_EQ(*reinterpret_cast<uint32_t*>(info + 20), uint32_t(c.height));

    const Rgb got = Pixels(h);
    // When the reference decode is absent, Reference gives a width other than c.width, and the
    // assertion below names that case.
    const Rgb want = Reference(c.file, c.width, c.height);
    ASSERT_EQ(want.width, c.width) << "reference missing";
    if (c.maxDiff >= 0)
        EXPECT_LE(MaxDiff(got, want), c.maxDiff);
    else
        EXPECT_GE(Psnr(got, want), c.minPsnr);

    // Every other operation gives 24 bits.
    HGLOBAL h24 = ImgToDepth(h, 24, 0, 1, 0, 0, E, E, E);
    ASSERT_NE(h24, nullptr);
    ASSERT_NE(ImgInfo(h24, info), 0);
    EXPECT_EQ(info[0], 24);
    // The conversion to 24 bits must not change any pixel Pixels reads from the loaded picture.
    EXPECT_EQ(MaxDiff(Pixels(h24), got), 0);
    ImgFree(h24);
    ImgFree(h);
}

INSTANTIATE_TEST_SUITE_P(All, Formats, ::testing::ValuesIn(kFormats),
                         [](const auto& info) { return ParamName(info.param.file); });

// Both GIF kinds are recognised and given their own codes (6 and 7), yet ImgLoad returns no
// picture for either.
TEST(Formats, GifIsIdentifiedButNotLoaded) {
    for (auto [file, code] : {std::pair{"gif87.gif", 6}, std::pair{"gif89.gif", 7}}) {
        ImgFileInfoRecord rec{};
        ASSERT_NE(ImgFileInfo(Fixture(file).c_str(), 0, &rec), 0) << file;
        EXPECT_EQ(rec.formatCode, code);
        EXPECT_EQ(ImgLoad(Fixture(file).c_str(), 0, 0, E, E, E), nullptr);
    }
}

// A baseline JPEG copied under a .bmp name must still report code 4, the baseline JPEG code in the
// table, and must still load.
TEST(Formats, CodeComesFromContentNotExtension) {
    testsupport::TempDir dir;
    const std::string disguised = dir / "photo.bmp";
    ASSERT_TRUE(CopyFileA(Fixture("baseline.jpg").c_str(), disguised.c_str(), FALSE));
    ImgFileInfoRecord rec{};
    ASSERT_NE(ImgFileInfo(disguised.c_str(), 0, &rec), 0);
    EXPECT_EQ(rec.formatCode, 4);
    HGLOBAL h = ImgLoad(disguised.c_str(), 0, 0, E, E, E);
    EXPECT_NE(h, nullptr);
    ImgFree(h);
}

// Each file here must be refused by both ImgFileInfo and ImgLoad: a structured-storage signature
// padded with zeros to 1536 bytes, an empty file, plain text, and a file that does not exist.
TEST(Formats, UnreadableFilesFail) {
    testsupport::TempDir dir;
    // A structured-storage file that holds no FlashPix picture is not read.
    std::string ole = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    ole.resize(1536, '\0');
    ASSERT_TRUE(testsupport::WriteFileBytes(dir / "a.fpx", ole));
    ASSERT_TRUE(testsupport::WriteFileBytes(dir / "empty.jpg", ""));
    ASSERT_TRUE(testsupport::WriteFileBytes(dir / "text.bmp", "hello, world"));
    for (const char* name : {"a.fpx", "empty.jpg", "text.bmp", "missing.png"}) {
        ImgFileInfoRecord rec{};
        EXPECT_EQ(ImgFileInfo((dir / name).c_str(), 0, &rec), 0) << name;
        EXPECT_EQ(ImgLoad((dir / name).c_str(), 0, 0, E, E, E), nullptr) << name;
    }
    // A directory path with a null record pointer gives 0, and a null path gives no picture.
    EXPECT_EQ(ImgFileInfo(dir.Path().c_str(), 0, nullptr), 0);
    EXPECT_EQ(ImgLoad(nullptr, 0, 0, E, E, E), nullptr);
}
