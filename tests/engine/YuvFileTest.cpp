// YUV capture files: the colour conversion, the bitmap layout, and files whose
// header or data can't be trusted.
#include "engine/Yuv_file.h"

#include "../dv/BmpCompare.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

using bmptest::ReadAll;
using testsupport::MediaPath;
using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

namespace {

// Four bytes, least significant first, as the header fields are stored; 24 gives 0x18 followed by
// three zero bytes.
std::string Le32(std::uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[i] = static_cast<char>(v >> (8 * i));
    return s;
}

// A 16-byte header (magic, declared data size, width, height), then the data as given. The
// declared size need not match the data, which the failure cases below rely on; YuvFile(24, 8, 2,
// g) is 16 + 24 = 40 bytes.
std::string YuvFile(std::uint32_t dataSize, std::uint32_t width, std::uint32_t height,
                    const std::string& data, const char* magic = "YUV0") {
    return std::string(magic, 4) + Le32(dataSize) + Le32(width) + Le32(height) + data;
}

// Width x height of one group value: luma y, Cr, Cb.
std::string Groups(std::uint32_t width, std::uint32_t height, int y, int cr, int cb) {
    // Each 6-byte group Y Y Cr Cb Y Y covers four pixels, so there are 1.5 bytes per pixel: 8 x 2
    // makes width / 4 * height = 4 groups, 24 bytes.
    std::string d;
    for (std::uint32_t i = 0; i < width / 4 * height; ++i)
        d += std::string{char(y), char(y), char(cr), char(cb), char(y), char(y)};
    return d;
}

// All four lumas of a case are equal, so the expected colour of pixel 0 holds for every pixel of
// the group.
struct GroupCase {
    const char* What;
    std::uint8_t Y[4];
    std::uint8_t Cr, Cb;
    std::uint8_t B, G, R; // of pixel 0
};

// Cr 228 is 128 + 100, and red 235 + 91881 * 100 / 65536 = 235 + 140 = 375 clips to 255. In "blue
// below 0", Cb 0 drives blue under zero, which clips to 0.
const GroupCase kGroups[] = {
    {"grey 16", {16, 16, 16, 16}, 128, 128, 16, 16, 16},
    {"luma 235, Cr' +100", {235, 235, 235, 235}, 228, 128, 234, 163, 255},
    {"green clipped at 0", {10, 10, 10, 10}, 255, 255, 234, 0, 188},
    {"blue below 0", {20, 20, 20, 20}, 128, 0, 0, 64, 20},
    {"white", {255, 255, 255, 255}, 128, 128, 255, 255, 255},
};

class Group : public ::testing::TestWithParam<GroupCase> {};

} // namespace

TEST_P(Group, ConvertsInFixedPoint) {
    const GroupCase& c = GetParam();
    std::uint8_t out[12];
    YuvGroupToBgr(c.Y, c.Cr, c.Cb, out);
    EXPECT_EQ(out[0], c.B) << c.What;
    EXPECT_EQ(out[1], c.G) << c.What;
    EXPECT_EQ(out[2], c.R) << c.What;
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(0, std::memcmp(out, out + 3 * i, 3)) << c.What;
}

INSTANTIATE_TEST_SUITE_P(Table, Group, ::testing::ValuesIn(kGroups));

// With neutral chroma, green equals luma, so each pixel's green shows which of the four lumas it
// took.
TEST(YuvGroup, EachLumaGoesToItsPixel) {
    const std::uint8_t y[4] = {16, 100, 200, 250};
    std::uint8_t out[12];
    YuvGroupToBgr(y, 128, 128, out);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(out[3 * i + 1], y[i]);
}

TEST(YuvFile, FirstDataRowIsTheTopOfTheBitmap) {
    TempDir dir;
    // 8 x 2: top row dark, bottom row light; the second group of the top row red.
    std::string data = Groups(8, 1, 30, 128, 128) + Groups(8, 1, 200, 128, 128);
    // Groups(8, 1, ...) gives two 12-byte groups per row. Byte 6 + 2 is the Cr of the top row's
    // second group, so only pixels 4 to 7 of that row turn red: pixel 4's red is 30 + 140 = 170,
    // while pixel 3 keeps 30.
    data[6 + 2] = char(228);
    ASSERT_TRUE(WriteFileBytes(dir / "a.yuv", YuvFile(24, 8, 2, data)));
    YUV_FILE yuv;
    ASSERT_TRUE(yuv.ConvertToBmp(dir / "a.yuv", dir / "a.bmp"));
    EXPECT_EQ(yuv.LastError(), cvOk);
    EXPECT_EQ(yuv.PixelBytes(), 48u);
    const std::string bmp = ReadAll(dir / "a.bmp");
    // Rows of 8 x 3 = 24 bytes need no padding, so there are 48 bytes of pixels and 54 + 48 = 102
    // in all. The same total is read at offset 2, next to the data offset, header size, width,
    // height and image size.
    ASSERT_EQ(bmp.size(), 54u + 48);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    EXPECT_EQ(bmptest::Le32(bmp, 2), 102u);
    EXPECT_EQ(bmptest::Le32(bmp, 10), 54u);
    EXPECT_EQ(bmptest::Le32(bmp, 14), 40u);
    EXPECT_EQ(bmptest::Le32(bmp, 18), 8u);
    EXPECT_EQ(bmptest::Le32(bmp, 22), 2u);
    EXPECT_EQ(bmptest::Le32(bmp, 34), 48u);
    bmptest::Picture pic;
    ASSERT_TRUE(bmptest::ParseBmp(bmp, pic));
    EXPECT_EQ(pic.At(0, 0)[1], 30);
    EXPECT_EQ(pic.At(0, 1)[1], 200);
    EXPECT_EQ(pic.At(4, 0)[2], 30 + 91881 * 100 / 65536);
    EXPECT_EQ(pic.At(3, 0)[2], 30);
}

// Every colour byte of the whole 64 x 16 picture may differ by at most 1 from the reference
// bitmap.
TEST(YuvFile, MatchesFfmpegWithinOne) {
    TempDir dir;
    YUV_FILE yuv;
    ASSERT_TRUE(yuv.ConvertToBmp(MediaPath("yuv-testsrc.yuv"), dir / "t.bmp"));
    bmptest::Picture ours, ref;
    ASSERT_TRUE(bmptest::ParseBmp(ReadAll(dir / "t.bmp"), ours));
    ASSERT_TRUE(bmptest::ParseBmp(ReadAll(MediaPath("yuv-testsrc.bmp")), ref));
    ASSERT_EQ(ours.Width, 64);
    ASSERT_EQ(ours.Height, 16);
    ASSERT_EQ(ref.Pixels.size(), ours.Pixels.size());
    for (std::size_t i = 0; i < ours.Pixels.size(); ++i)
        ASSERT_LE(std::abs(int(ours.Pixels[i]) - int(ref.Pixels[i])), 1) << i;
}

TEST(YuvFile, A720By240CaptureGivesA720By240Bitmap) {
    TempDir dir;
    // 720 * 240 * 3 / 2 = 259200 bytes, exactly what 180 groups per row over 240 rows give.
    ASSERT_TRUE(WriteFileBytes(
        dir / "c.yuv", YuvFile(720 * 240 * 3 / 2, 720, 240, Groups(720, 240, 100, 128, 128))));
    YUV_FILE yuv;
    ASSERT_TRUE(yuv.ConvertToBmp(dir / "c.yuv", dir / "c.bmp"));
    EXPECT_EQ(bmptest::BmpSize(dir / "c.bmp"), std::make_pair(720, 240));
}

TEST(YuvFile, DataBeyondThePictureIsAllowedAndTheBufferIsReplaced) {
    TempDir dir;
    // The big file declares 100 bytes: 12 for its 4 x 2 picture and 88 beyond it. Converting the
    // small file with the same object must then report 6 and write only its single 12-byte row.
    ASSERT_TRUE(WriteFileBytes(
        dir / "big.yuv", YuvFile(100, 4, 2, Groups(4, 2, 50, 128, 128) + std::string(88, 'x'))));
    ASSERT_TRUE(WriteFileBytes(dir / "small.yuv", YuvFile(6, 4, 1, Groups(4, 1, 60, 128, 128))));
    YUV_FILE yuv;
    ASSERT_TRUE(yuv.ConvertToBmp(dir / "big.yuv", dir / "o.bmp"));
    EXPECT_EQ(yuv.DataSize(), 100u);
    ASSERT_TRUE(yuv.ConvertToBmp(dir / "small.yuv", dir / "o.bmp"));
    EXPECT_EQ(yuv.DataSize(), 6u);
    EXPECT_EQ(ReadAll(dir / "o.bmp").size(), 54u + 12);
}

TEST(YuvFile, UntrustedHeadersAndShortFilesFailWithTheirError) {
    const std::string g = Groups(8, 2, 80, 128, 128); // 24 bytes
    // The header fails when it is shorter than 16 bytes, has another magic, has a dimension of 0
    // or over 0xFFFF, or has a width that is not a multiple of 4. 65532 * 65535 * 3 / 2 bytes
    // overflows 32 bits. The declared size may also exceed the file, or fall short of the picture
    // (23 < 24, or 36 bytes needed for 8 x 3).
    struct Case {
        const char* What;
        std::string Bytes;
        int Error;
    } cases[] = {
        {"empty", "", cvBadHeader},
        {"header cut", YuvFile(24, 8, 2, g).substr(0, 15), cvBadHeader},
        {"other magic", YuvFile(24, 8, 2, g, "YUV1"), cvBadHeader},
        {"width 0", YuvFile(24, 0, 2, g), cvBadHeader},
        {"height 0", YuvFile(24, 8, 0, g), cvBadHeader},
        {"width not a multiple of 4", YuvFile(24, 6, 2, g), cvBadHeader},
        {"width beyond 16 bits", YuvFile(24, 0x10000, 2, g), cvBadHeader},
        {"height beyond 16 bits", YuvFile(24, 8, 0x10001, g), cvBadHeader},
        {"size product wraps 32 bits", YuvFile(24, 0xFFFC, 0xFFFF, g), cvBadPicture},
        {"data cut", YuvFile(24, 8, 2, g.substr(0, 23)), cvShortFile},
        {"data size far beyond the file", YuvFile(0xFFFFFFF0u, 8, 2, g), cvShortFile},
        {"data size too small for the picture", YuvFile(23, 8, 2, g), cvBadPicture},
        {"more rows than data", YuvFile(24, 8, 3, g), cvBadPicture},
    };
    TempDir dir;
    // A fresh converter for each case, and no case may leave an output file behind.
    for (const Case& c : cases) {
        const std::string in = dir / "in.yuv", out = dir / "out.bmp";
        ASSERT_TRUE(WriteFileBytes(in, c.Bytes));
        YUV_FILE yuv;
        EXPECT_FALSE(yuv.ConvertToBmp(in, out)) << c.What;
        EXPECT_EQ(yuv.LastError(), c.Error) << c.What;
        std::string none;
        EXPECT_FALSE(ReadFileBytes(out, none)) << c.What;
    }
    // One converter is reused here: LastError follows the latest call, going from cvCantOpen to
    // cvCantWrite and back to cvOk after a success.
    YUV_FILE yuv;
    EXPECT_FALSE(yuv.ConvertToBmp(dir / "missing.yuv", dir / "out.bmp"));
    EXPECT_EQ(yuv.LastError(), cvCantOpen);
    ASSERT_TRUE(WriteFileBytes(dir / "ok.yuv", YuvFile(24, 8, 2, g)));
    EXPECT_FALSE(yuv.ConvertToBmp(dir / "ok.yuv", dir / "no\\such\\folder.bmp"));
    EXPECT_EQ(yuv.LastError(), cvCantWrite);
    EXPECT_TRUE(yuv.ConvertToBmp(dir / "ok.yuv", dir / "out.bmp"));
    EXPECT_EQ(yuv.LastError(), cvOk);
    // Writing without a converted picture fails.
    EXPECT_FALSE(yuv.WriteBitmap(dir / "again.bmp"));
}
