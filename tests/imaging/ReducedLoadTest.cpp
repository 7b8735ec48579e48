// Loading for a smaller view: a JPEG comes at the smallest reduced scale that
// leaves the asked size, every other format at its own size.
#include "ImagingTestSupport.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace imgtest;

namespace {

struct Size {
    uint32_t w, h;
};

Size LoadedSize(const std::string& path, int minWidth, int minHeight) {
    HGLOBAL h = ImgLoadAtLeast(path.c_str(), minWidth, minHeight);
    ImgInfoRecord info{};
    const bool ok = h && ImgInfo(h, &info);
    ImgFree(h);
    return ok ? Size{info.width, info.height} : Size{0, 0};
}

} // namespace

TEST(ReducedLoad, JpegTakesTheSmallestScaleThatLeavesTheAskedSize) {
    testsupport::TempDir dir;
    const std::string jpg = dir / "noise.jpg";
    HGLOBAL pic = MakeHandle(Noise(1603, 1201, 5));
    ASSERT_TRUE(ImgSaveJpeg(jpg.c_str(), pic, 0, 80, 0, E, 0, E, E, E));
    ImgFree(pic);
    // Each output side is the source side times M/8, rounded up.
    const struct {
        int minWidth, minHeight;
        uint32_t w, h;
    } cases[] = {
        {1, 1, 201, 151},        {200, 150, 201, 151},   {200, 152, 401, 301},
        {202, 10, 401, 301},     {600, 451, 602, 451},   {1400, 1, 1403, 1051},
        {1603, 1201, 1603, 1201}, {5000, 5000, 1603, 1201}, // never above the full size
        {0, 0, 201, 151},
    };
    for (const auto& c : cases) {
        const Size s = LoadedSize(jpg, c.minWidth, c.minHeight);
        EXPECT_EQ(s.w, c.w) << c.minWidth << "x" << c.minHeight;
        EXPECT_EQ(s.h, c.h) << c.minWidth << "x" << c.minHeight;
    }
}

TEST(ReducedLoad, OtherFormatsAndBadFilesLoadAsWithImgLoad) {
    for (const char* name : {"bmp8.bmp", "rgb.png", "lzw.tif", "pcx24.pcx"}) {
        HGLOBAL a = ImgLoad(Fixture(name).c_str(), 0, 0, E, E, E);
        HGLOBAL b = ImgLoadAtLeast(Fixture(name).c_str(), 2, 2);
        ASSERT_TRUE(a && b) << name;
        ASSERT_EQ(GlobalSize(a), GlobalSize(b)) << name;
        const void* pa = GlobalLock(a);
        const void* pb = GlobalLock(b);
        EXPECT_EQ(std::memcmp(pa, pb, GlobalSize(a)), 0) << name;
        GlobalUnlock(a);
        GlobalUnlock(b);
        ImgFree(a);
        ImgFree(b);
    }
    testsupport::TempDir dir;
    ASSERT_TRUE(testsupport::WriteFileBytes(dir / "text.jpg", "no picture"));
    EXPECT_EQ(ImgLoadAtLeast((dir / "text.jpg").c_str(), 10, 10), nullptr);
    EXPECT_EQ(ImgLoadAtLeast((dir / "missing.jpg").c_str(), 10, 10), nullptr);
    EXPECT_EQ(ImgLoadAtLeast(nullptr, 10, 10), nullptr);
    // A JPEG whose data ends early fails at a reduced scale too.
    std::vector<uint8_t> cut = Bytes(Fixture("baseline.jpg"));
    cut.resize(cut.size() / 2);
    ASSERT_TRUE(testsupport::WriteFileBytes(dir / "cut.jpg",
                                            std::string(cut.begin(), cut.end())));
    EXPECT_EQ(ImgLoadAtLeast((dir / "cut.jpg").c_str(), 8, 8), nullptr);
}

// A large JPEG's facts come from its headers, also when they run beyond the
// part read first.
TEST(ReducedLoad, FileInfoOfLargeJpegsComesFromTheirHeaders) {
    testsupport::TempDir dir;
    const std::string plain = dir / "plain.jpg", padded = dir / "padded.jpg";
    HGLOBAL pic = MakeHandle(Noise(1603, 1201, 9));
    ASSERT_TRUE(ImgSaveJpeg(plain.c_str(), pic, 0, 80, 0, E, 0, E, E, E));
    ImgFree(pic);
    std::vector<uint8_t> bytes = Bytes(plain);
    ASSERT_GT(bytes.size(), 300000u);
    // Five full application segments after the start marker: 320 KB of headers.
    std::vector<uint8_t> big(bytes.begin(), bytes.begin() + 2);
    for (int i = 0; i < 5; ++i) {
        big.insert(big.end(), {0xFF, 0xEF, 0xFF, 0xFF});
        big.insert(big.end(), 0xFFFF - 2, uint8_t(i));
    }
    big.insert(big.end(), bytes.begin() + 2, bytes.end());
    ASSERT_TRUE(testsupport::WriteFileBytes(padded, std::string(big.begin(), big.end())));
    // Cut inside the picture data: the headers are whole, the facts read.
    const std::string cut = dir / "cut.jpg";
    ASSERT_TRUE(testsupport::WriteFileBytes(
        cut, std::string(bytes.begin(), bytes.begin() + std::ptrdiff_t(bytes.size() / 2))));
    const struct {
        std::string path;
        size_t size;
    } cases[] = {{plain, bytes.size()}, {padded, big.size()}, {cut, bytes.size() / 2}};
    for (const auto& c : cases) {
        ImgFileInfoRecord rec{};
        ASSERT_NE(ImgFileInfo(c.path.c_str(), 0, &rec), 0) << c.path;
        EXPECT_EQ(rec.width, 1603u);
        EXPECT_EQ(rec.height, 1201u);
        EXPECT_EQ(rec.formatCode, IMG_FMT_JPEG);
        EXPECT_EQ(rec.bitsPerPixel, 24);
        EXPECT_EQ(rec.fileSize, c.size);
    }
    // A header that claims far more pixels than the file could hold is refused.
    std::vector<uint8_t> huge = bytes;
    for (size_t i = 2; i + 9 < huge.size(); ++i)
        if (huge[i] == 0xFF && huge[i + 1] == 0xC0) { // frame: height, width at +5, +7
            huge[i + 5] = 0xFF, huge[i + 6] = 0xF0, huge[i + 7] = 0xFF, huge[i + 8] = 0xF0;
            break;
        }
    ASSERT_TRUE(testsupport::WriteFileBytes(dir / "huge.jpg", std::string(huge.begin(), huge.end())));
    ImgFileInfoRecord rec{};
    EXPECT_EQ(ImgFileInfo((dir / "huge.jpg").c_str(), 0, &rec), 0);
}
