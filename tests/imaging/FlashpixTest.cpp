// FlashPix pictures written by an independent implementation, against that
// implementation's own decode of each.
#include "ImagingTestSupport.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

using namespace imgtest;

namespace {

std::string FpxFixture(const std::string& name) {
    return testsupport::MediaPath("flashpix\\" + name);
}

struct FpxCase {
    const char* name;
    int width, height, code;
    bool exact; // else the JPEG bound: max difference 8, PSNR 40 dB
};

const FpxCase kCases[] = {
    {"raw-rgb-160x120", 160, 120, 16, true},
    {"tiny-raw-17x9", 17, 9, 16, true},
    {"single-colour-300x200", 300, 200, 16, true},
    {"mixed-single-raw-256x160", 256, 160, 16, true},
    {"alpha-raw-rgba-160x120", 160, 120, 16, true},
    {"jpeg-rgb-333x250", 333, 250, 16, false},
    {"large-jpeg-1024x768", 1024, 768, 16, false},
    {"alpha-jpeg-rgba-128x96", 128, 96, 16, false},
    {"ycc-jpeg-256x192", 256, 192, 17, false},
    {"grey-jpeg-256x200", 256, 200, 18, false},
};

// The reference decode (stored colour and alpha) laid on white: the stored
// colour of the alpha pictures is premultiplied, so white adds 255 - alpha.
Rgb ReferenceOnWhite(const FpxCase& c) {
    const std::vector<uint8_t> rgba = Bytes(FpxFixture(std::string(c.name) + ".rgba"));
    Rgb r;
    if (rgba.size() != size_t(c.width) * c.height * 4)
        return r;
    r.width = c.width;
    r.height = c.height;
    r.px.resize(size_t(c.width) * c.height * 3);
    for (size_t i = 0; i < size_t(c.width) * c.height; ++i)
        for (int k = 0; k < 3; ++k)
            r.px[i * 3 + k] = uint8_t(std::min(255, rgba[i * 4 + k] + 255 - rgba[i * 4 + 3]));
    return r;
}

class FlashpixFiles : public ::testing::TestWithParam<FpxCase> {};

TEST_P(FlashpixFiles, DecodeToTheReference) {
    const FpxCase& c = GetParam();
    const std::string path = FpxFixture(std::string(c.name) + ".fpx");
    ImgFileInfoRecord rec{};
    ASSERT_NE(ImgFileInfo(path.c_str(), 0, &rec), 0);
    EXPECT_EQ(rec.formatCode, c.code);
    EXPECT_EQ(rec.width, uint32_t(c.width));
    EXPECT_EQ(rec.height, uint32_t(c.height));
    EXPECT_EQ(rec.fileSize, Bytes(path).size());
    HGLOBAL h = ImgLoad(path.c_str(), 0, 0, E, E, E);
    ASSERT_NE(h, nullptr);
    const Rgb got = Pixels(h);
    ImgFree(h);
    const Rgb want = ReferenceOnWhite(c);
    ASSERT_EQ(want.width, c.width) << "reference decode missing";
    ASSERT_EQ(got.width, c.width);
    ASSERT_EQ(got.height, c.height);
    std::printf("%s: max difference %d, PSNR %.1f dB\n", c.name, MaxDiff(got, want),
                Psnr(got, want));
    if (c.exact) {
        EXPECT_EQ(MaxDiff(got, want), 0);
    } else {
        EXPECT_LE(MaxDiff(got, want), 8);
        EXPECT_GE(Psnr(got, want), 40.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FlashpixFiles, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return ParamName(info.param.name); });

TEST(FlashpixHostile, RefusedOrDecodedWithoutHarm) {
    // Cut in half: the image description runs past the end.
    // Sides of 2^31 - 16: refused by the size limit before any picture memory.
    for (const char* name : {"bad-truncated.fpx", "bad-hugedims.fpx"}) {
        const std::string path = FpxFixture(name);
        ImgFileInfoRecord rec{};
        EXPECT_EQ(ImgFileInfo(path.c_str(), 0, &rec), 0) << name;
        EXPECT_EQ(ImgLoad(path.c_str(), 0, 0, E, E, E), nullptr) << name;
    }
    // Scrambled tile data: the picture's description is sound, so the file
    // is identified; the load gives a damaged picture of the full size or
    // nothing.
    const std::string path = FpxFixture("bad-tiledata.fpx");
    ImgFileInfoRecord rec{};
    ASSERT_NE(ImgFileInfo(path.c_str(), 0, &rec), 0);
    EXPECT_EQ(rec.width, 333u);
    HGLOBAL h = ImgLoad(path.c_str(), 0, 0, E, E, E);
    if (h) {
        const Rgb got = Pixels(h);
        EXPECT_EQ(got.width, 333);
        EXPECT_EQ(got.height, 250);
        ImgFree(h);
    }
}

} // namespace
