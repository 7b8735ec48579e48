// Colour conversion and interlace corrections of the DV decoder layer.
#include "dv/DvPicture.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <vector>

using namespace dv;

namespace {

struct ColourCase {
    int Y, Cb, Cr;
    int B, G, R;
};

// Studio-range BT.601 corners and the 75% colour bars.
const ColourCase kColours[] = {
    {16, 128, 128, 0, 0, 0},     {235, 128, 128, 255, 255, 255}, {126, 128, 128, 128, 128, 128},
    {81, 90, 240, 0, 0, 255},    {145, 54, 34, 0, 255, 0},       {41, 240, 110, 255, 0, 0},
    {162, 44, 142, 0, 191, 191}, {0, 128, 128, 0, 0, 0},         {255, 128, 128, 255, 255, 255},
};

class Colour : public ::testing::TestWithParam<ColourCase> {};

TEST_P(Colour, MatchesBt601StudioRange) {
    const ColourCase& c = GetParam();
    std::uint8_t bgr[3];
    YuvPixelToBgr(c.Y, c.Cb, c.Cr, bgr);
    EXPECT_NEAR(bgr[0], c.B, 1);
    EXPECT_NEAR(bgr[1], c.G, 1);
    EXPECT_NEAR(bgr[2], c.R, 1);
}
INSTANTIATE_TEST_SUITE_P(Table, Colour, ::testing::ValuesIn(kColours));

// A picture of width x height whose top-down pixel (x, y) is value(x, y) in
// all channels, bottom-up with padded rows.
template <class F> std::vector<std::uint8_t> MakePicture(int width, int height, F value) {
    std::vector<std::uint8_t> pic(RowBytes(width) * height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                pic[(height - 1 - y) * RowBytes(width) + 3 * x + c] =
                    static_cast<std::uint8_t>(value(x, y));
    return pic;
}

int Pixel(const std::vector<std::uint8_t>& pic, int width, int height, int x, int y) {
    return pic[(height - 1 - y) * RowBytes(width) + 3 * x];
}

} // namespace

TEST(YuvToBgr, FirstRowIsTopAndChromaCoversItsGroup) {
    // 4:1:1, 8 x 2: two chroma samples a row. Left group grey, right group red.
    const int w = 8, h = 2;
    std::vector<std::uint8_t> y(w * h, 126), cb = {128, 90, 128, 90}, cr = {128, 240, 128, 240};
    y[0] = 16; // top-left pixel black
    YuvPlanes planes{y.data(), cb.data(), cr.data(), w, 2, 2, 2, 0};
    std::vector<std::uint8_t> out(RowBytes(w) * h, 0xAA);
    YuvToBgr(planes, w, h, out.data());
    const std::uint8_t* top = out.data() + RowBytes(w); // bottom-up: top row last
    EXPECT_EQ(top[0], 0);
    EXPECT_NEAR(top[3 * 3 + 2], 128, 1); // pixel 3: grey group
    EXPECT_GT(top[3 * 4 + 2], 200);      // pixel 4: red group
    EXPECT_LT(top[3 * 4 + 0], 60);
    EXPECT_NEAR(out[0], 128, 1); // bottom row, pixel 0 grey
}

TEST(YuvToBgr, PadsRowsWithZeros) {
    const int w = 2, h = 2; // 6 bytes a row, padded to 8
    std::vector<std::uint8_t> y(4, 235), cb(2, 128), cr(2, 128);
    YuvPlanes planes{y.data(), cb.data(), cr.data(), 2, 1, 1, 1, 1};
    std::vector<std::uint8_t> out(RowBytes(w) * h, 0xAA);
    YuvToBgr(planes, w, h, out.data());
    EXPECT_EQ(out[5], 255);
    EXPECT_EQ(out[6], 0);
    EXPECT_EQ(out[7], 0);
}

TEST(Correction, FieldRebuildsSecondFieldFromFirst) {
    const int w = 4, h = 6;
    auto pic = MakePicture(w, h, [](int x, int y) { return y % 2 ? 250 : 10 * y + x; });
    CorrectField(pic.data(), w, h);
    for (int x = 0; x < w; ++x) {
        EXPECT_EQ(Pixel(pic, w, h, x, 0), x);
        EXPECT_EQ(Pixel(pic, w, h, x, 1), (x + 20 + x + 1) / 2);
        EXPECT_EQ(Pixel(pic, w, h, x, 3), (20 + x + 40 + x + 1) / 2);
        EXPECT_EQ(Pixel(pic, w, h, x, 5), 40 + x); // bottom line copies the one above
    }
}

TEST(Correction, MovementMendsCombingOnly) {
    // Left half combed (moving object), right half a smooth vertical ramp.
    const int w = 8, h = 8;
    auto value = [](int x, int y) { return x < 4 ? (y % 2 ? 220 : 40) : 60 + 8 * y; };
    auto pic = MakePicture(w, h, value);
    CorrectMovement(pic.data(), w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int expected = x < 4 ? 40 : value(x, y);
            EXPECT_EQ(Pixel(pic, w, h, x, y), expected) << x << "," << y;
        }
}

TEST(Correction, MovementKeepsSmallDifferences) {
    // A fine texture below the threshold is detail, not movement.
    const int w = 4, h = 6;
    auto value = [](int, int y) { return y % 2 ? 110 : 100; };
    auto pic = MakePicture(w, h, value);
    const auto before = pic;
    CorrectMovement(pic.data(), w, h);
    EXPECT_EQ(pic, before);
}

TEST(Correction, OtherCodesLeaveThePicture) {
    const int w = 4, h = 4;
    auto pic = MakePicture(w, h, [](int, int y) { return y % 2 ? 250 : 0; });
    const auto before = pic;
    for (int code : {0, 2, 4, -1}) {
        ApplyCorrection(code, pic.data(), w, h);
        EXPECT_EQ(pic, before) << code;
    }
    ApplyCorrection(1, pic.data(), w, h);
    EXPECT_NE(pic, before);
}

// The picture conversion gives exactly the one-pixel conversion for every
// luma value with every chroma pair, in both samplings and a width that ends
// inside a chroma group.
TEST(YuvToBgr, EveryPixelIsTheOnePixelConversion) {
    for (const int shiftX : {2, 1}) {
        const int w = 254, h = 2 * 256, cw = (w + (1 << shiftX) - 1) >> shiftX;
        const int shiftY = shiftX == 1 ? 1 : 0, ch = h >> shiftY;
        std::vector<std::uint8_t> y(size_t(w) * h), cb(size_t(cw) * ch), cr(size_t(cw) * ch);
        unsigned rng = 11;
        for (size_t i = 0; i < y.size(); ++i)
            y[i] = static_cast<std::uint8_t>(i % 256);
        for (size_t i = 0; i < cb.size(); ++i) {
            rng = rng * 1103515245u + 12345u;
            cb[i] = static_cast<std::uint8_t>(rng >> 16);
            cr[i] = static_cast<std::uint8_t>(rng >> 24);
        }
        cb[0] = 255, cr[0] = 255, cb[1] = 0, cr[1] = 0; // the extremes
        YuvPlanes planes{y.data(), cb.data(), cr.data(), w, cw, cw, shiftX, shiftY};
        std::vector<std::uint8_t> out(RowBytes(w) * h, 0xEE);
        YuvToBgr(planes, w, h, out.data());
        for (int r = 0; r < h; ++r)
            for (int x = 0; x < w; ++x) {
                const size_t c = size_t(r >> shiftY) * cw + (x >> shiftX);
                std::uint8_t want[3];
                YuvPixelToBgr(y[size_t(r) * w + x], cb[c], cr[c], want);
                const std::uint8_t* got = &out[(h - 1 - r) * RowBytes(w) + 3 * x];
                ASSERT_TRUE(got[0] == want[0] && got[1] == want[1] && got[2] == want[2])
                    << shiftX << " " << x << "," << r;
            }
    }
}

namespace {

// Bytes that end where an inaccessible page begins: reading past them faults.
class FencedBytes {
public:
    explicit FencedBytes(std::size_t size) {
        const std::size_t page = 4096, span = (size + page - 1) / page * page;
        base_ = static_cast<std::uint8_t*>(
            VirtualAlloc(nullptr, span + page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        DWORD old;
        VirtualProtect(base_ + span, page, PAGE_NOACCESS, &old);
        data_ = base_ + span - size;
    }
    ~FencedBytes() { VirtualFree(base_, 0, MEM_RELEASE); }
    FencedBytes(const FencedBytes&) = delete;
    FencedBytes& operator=(const FencedBytes&) = delete;
    std::uint8_t* data() { return data_; }

private:
    std::uint8_t* base_;
    std::uint8_t* data_;
};

} // namespace

// On a processor with SSSE3 YuvToBgr takes the vector path: it gives the
// portable path's bytes for random samples of every value, padding
// included, writes nothing past the picture and reads nothing past the ends
// of tightly packed planes, at widths around and inside the 16-pixel blocks.
TEST(YuvToBgr, VectorPathMatchesPortablePath) {
    unsigned rng = 7;
    auto fill = [&rng](std::uint8_t* p, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            rng = rng * 1103515245u + 12345u;
            p[i] = static_cast<std::uint8_t>(rng >> 23);
        }
    };
    for (const int shiftX : {2, 1})
        for (const int w : {720, 1, 2, 3, 15, 16, 17, 31, 33, 47, 254}) {
            const int shiftY = shiftX == 1 ? 1 : 0, h = 5;
            const int cw = (w + (1 << shiftX) - 1) >> shiftX, ch = (h + shiftY) >> shiftY;
            FencedBytes y(std::size_t(w) * h), cb(std::size_t(cw) * ch), cr(std::size_t(cw) * ch);
            fill(y.data(), std::size_t(w) * h);
            fill(cb.data(), std::size_t(cw) * ch);
            fill(cr.data(), std::size_t(cw) * ch);
            YuvPlanes planes{y.data(), cb.data(), cr.data(), w, cw, cw, shiftX, shiftY};
            const std::size_t size = RowBytes(w) * h;
            std::vector<std::uint8_t> portable(size + 1, 0x5A), fast(size + 1, 0xA5);
            YuvToBgrPortable(planes, w, h, portable.data());
            YuvToBgr(planes, w, h, fast.data());
            EXPECT_EQ(fast[size], 0xA5) << shiftX << " " << w;
            fast[size] = 0x5A;
            EXPECT_EQ(fast, portable) << shiftX << " " << w;
        }
}
