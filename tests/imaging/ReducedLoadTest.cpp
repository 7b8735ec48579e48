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
