// The picture operations on handles: records, new, copy, depth, selections,
// resampling, turned pastes and pastes on a background.
#include "ImagingTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace imgtest;

namespace {

Rgb Solid(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    Rgb p;
    p.width = w;
    p.height = h;
    for (int i = 0; i < w * h; ++i)
        p.px.insert(p.px.end(), {r, g, b});
    return p;
}

Rgb Mirror(const Rgb& in) {
    Rgb out = in;
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x)
            std::memcpy(out.At(in.width - 1 - x, y), in.At(x, y), 3);
    return out;
}

// A two-handle resample: select whole, resample to w x (h + 1), select rows
// 1..h of the box bw x bh (0: the asked size). The library's calls only; the
// engine's own turning and fitting are checked on its written files in the
// engine test.
HGLOBAL EngineResize(HGLOBAL src, int w, int h, int bw = 0, int bh = 0) {
    if (!bw) {
        bw = w;
        bh = h;
    }
    HGLOBAL a[2] = {}, b[2] = {};
    if (!ImgSelect(src, a, 1, nullptr, 0, 0, 1, 0, 0, 0, 0, E, E, E))
        return nullptr;
    const int ok = ImgResampleSelection(a, b, w, h + 1, 1, 0, E, E, E);
    ImgFree(a[0]);
    ImgFree(a[1]);
    if (!ok)
        return nullptr;
    ImgFree(b[1]);
    const POINT pts[4] = {{0, 1}, {bw, 1}, {bw, bh + 1}, {0, bh + 1}};
    ImgSelect(b[0], a, 2, pts, 4, 0, 1, 0, 0, 0, 0, E, E, E);
    ImgFree(b[0]);
    ImgFree(a[1]);
    return a[0];
}

// A turned paste: canvas of cw x ch grey, the picture selected whole and
// pasted with the angle about (x, y).
HGLOBAL TurnOnto(HGLOBAL pic, int cw, int ch, int angle, int x, int y, int r = 127) {
    HGLOBAL canvas = ImgNew(cw, ch, 24, r, r, r, 0, E, E, E);
    HGLOBAL sel[2] = {};
    ImgSelect(pic, sel, 1, nullptr, 0, 0, 1, 0, 0, 0, 0, E, E, E);
    HGLOBAL out = ImgPasteSelection(canvas, sel, angle, 0, 0, 255, 0, 0, 0, x, y, 1, 0, E, E, E);
    ImgFree(canvas);
    ImgFree(sel[0]);
    ImgFree(sel[1]);
    return out;
}

} // namespace

TEST(Handles, NewFillsAndInfoRecordHasTheFieldsAtTheirOffsets) {
    HGLOBAL h = ImgNew(5, 3, 24, 10, 20, 30, 0, E, E, E);
    ASSERT_NE(h, nullptr);
    // A movable block: the handle is not the address of its bytes.
    const uint8_t* p = static_cast<const uint8_t*>(GlobalLock(h));
    ASSERT_NE(p, nullptr);
    EXPECT_NE(static_cast<const void*>(p), static_cast<const void*>(h));
    // Packed DIB: 40-byte header, 24-bit blue-green-red rows from byte 40, padded to 4 bytes.
    EXPECT_EQ(p[0], 40);
    EXPECT_EQ(p[14], 24);
    EXPECT_EQ(GlobalSize(h), 40u + 16u * 3u);
    EXPECT_EQ(p[40], 30);
    EXPECT_EQ(p[41], 20);
    EXPECT_EQ(p[42], 10);
    GlobalUnlock(h);
    EXPECT_EQ(MaxDiff(Pixels(h), Solid(5, 3, 10, 20, 30)), 0);

    uint8_t info[36];
    std::memset(info, 0xEE, sizeof info);
    ASSERT_NE(ImgInfo(h, info), 0);
    EXPECT_EQ(info[0] | (info[1] << 8), 24);
    uint32_t w, hh;
    std::memcpy(&w, info + 16, 4);
    std::memcpy(&hh, info + 20, 4);
    EXPECT_EQ(w, 5u);
    EXPECT_EQ(hh, 3u);
    ImgFree(h);
}

TEST(Handles, BadArgumentsGiveNoHandle) {
    EXPECT_EQ(ImgNew(0, 5, 24, 0, 0, 0, 0, E, E, E), nullptr);
    EXPECT_EQ(ImgNew(5, -1, 24, 0, 0, 0, 0, E, E, E), nullptr);
    EXPECT_EQ(ImgNew(100000, 100000, 24, 0, 0, 0, 0, E, E, E), nullptr);
    EXPECT_EQ(ImgNew(5, 5, 8, 0, 0, 0, 0, E, E, E), nullptr);
    EXPECT_EQ(ImgCopy(nullptr, 0, E, E, E), nullptr);
    uint8_t info[36];
    EXPECT_EQ(ImgInfo(nullptr, info), 0);
    HGLOBAL junk = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 64);
    EXPECT_EQ(ImgInfo(junk, info), 0);
    EXPECT_EQ(ImgCopy(junk, 0, E, E, E), nullptr);
    EXPECT_EQ(ImgToDepth(junk, 24, 0, 1, 0, 0, E, E, E), nullptr);
    ImgFree(junk);
    ImgFree(nullptr);
}

TEST(Handles, CopyIsANewHandleWithTheSamePicture) {
    const Rgb pic = Noise(7, 5, 1);
    HGLOBAL h = MakeHandle(pic);
    HGLOBAL c = ImgCopy(h, 0, E, E, E);
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c, h);
    ImgFree(h); // the copy stands alone
    EXPECT_EQ(MaxDiff(Pixels(c), pic), 0);
    ImgFree(c);
}

TEST(Resample, ExactSizesAndOneColourStaysOneColour) {
    HGLOBAL src = MakeHandle(Solid(37, 23, 200, 100, 7));
    for (auto [w, h] : {std::pair{100, 75}, {1, 1}, {37, 23}, {36, 24}, {500, 3}, {2, 400}}) {
        HGLOBAL out = EngineResize(src, w, h);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(MaxDiff(Pixels(out), Solid(w, h, 200, 100, 7)), 0) << w << "x" << h;
        ImgFree(out);
    }
    ImgFree(src);
}

TEST(Resample, ShrinkingAveragesAreas) {
    // 3 pixels into 2: each output covers one and a half inputs.
    Rgb row = Solid(3, 1, 0, 0, 0);
    row.At(1, 0)[0] = 90;
    row.At(2, 0)[0] = 180;
    HGLOBAL src = MakeHandle(row);
    HGLOBAL a[2] = {}, b[2] = {};
    ASSERT_NE(ImgSelect(src, a, 1, nullptr, 0, 0, 1, 0, 0, 0, 0, E, E, E), 0);
    ASSERT_NE(ImgResampleSelection(a, b, 2, 1, 1, 0, E, E, E), 0);
    const Rgb got = Pixels(b[0]);
    EXPECT_EQ(got.At(0, 0)[0], 30);
    EXPECT_EQ(got.At(1, 0)[0], 150);
    // 2 x 2 blocks into one pixel each.
    const Rgb noise = Noise(8, 6, 2);
    HGLOBAL n = MakeHandle(noise);
    HGLOBAL c[2] = {}, d[2] = {};
    ImgSelect(n, c, 1, nullptr, 0, 0, 1, 0, 0, 0, 0, E, E, E);
    ASSERT_NE(ImgResampleSelection(c, d, 4, 3, 1, 0, E, E, E), 0);
    const Rgb half = Pixels(d[0]);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            for (int ch = 0; ch < 3; ++ch) {
                const int sum = noise.At(2 * x, 2 * y)[ch] + noise.At(2 * x + 1, 2 * y)[ch] +
                                noise.At(2 * x, 2 * y + 1)[ch] + noise.At(2 * x + 1, 2 * y + 1)[ch];
                EXPECT_NEAR(half.At(x, y)[ch], (sum + 2) / 4, 1);
            }
    for (HGLOBAL h : {src, a[0], a[1], b[0], b[1], n, c[0], c[1], d[0], d[1]})
        ImgFree(h);
}

TEST(Resample, EnlargingInterpolatesBetweenPixelCentres) {
    Rgb two = Solid(2, 1, 0, 0, 0);
    two.At(1, 0)[1] = 255;
    HGLOBAL src = MakeHandle(two);
    HGLOBAL a[2] = {}, b[2] = {};
    ImgSelect(src, a, 1, nullptr, 0, 0, 1, 0, 0, 0, 0, E, E, E);
    ASSERT_NE(ImgResampleSelection(a, b, 4, 1, 1, 0, E, E, E), 0);
    const Rgb got = Pixels(b[0]);
    const int want[4] = {0, 64, 191, 255};
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(got.At(x, 0)[1], want[x]) << x;
    for (HGLOBAL h : {src, a[0], a[1], b[0], b[1]})
        ImgFree(h);
}

TEST(Resample, NoOffsetEitherWay) {
    // A mirrored picture resamples to the mirrored result: nothing shifts
    // toward one side.
    const Rgb pic = Noise(41, 17, 3);
    HGLOBAL src = MakeHandle(pic), mir = MakeHandle(Mirror(pic));
    for (auto [w, h] : {std::pair{10, 7}, {100, 40}, {13, 30}}) {
        HGLOBAL a = EngineResize(src, w, h), b = EngineResize(mir, w, h);
        EXPECT_LE(MaxDiff(Mirror(Pixels(a)), Pixels(b)), 1) << w << "x" << h;
        ImgFree(a);
        ImgFree(b);
    }
    ImgFree(src);
    ImgFree(mir);
}

TEST(Select, PolygonBeyondThePictureIsClipped) {
    // The fitted resample cuts with the box's size: a picture narrower than
    // the box keeps its own width.
    HGLOBAL src = MakeHandle(Noise(30, 40, 4));
    HGLOBAL out = EngineResize(src, 90, 120, 160, 120);
    uint8_t info[36];
    ASSERT_NE(ImgInfo(out, info), 0);
    EXPECT_EQ(*reinterpret_cast<uint32_t*>(info + 16), 90u);
    EXPECT_EQ(*reinterpret_cast<uint32_t*>(info + 20), 120u);
    ImgFree(out);
    ImgFree(src);
}

TEST(Select, RectangleLeavesOutTheFirstRow) {
    const Rgb pic = Noise(6, 5, 5);
    HGLOBAL src = MakeHandle(pic);
    HGLOBAL s[2] = {};
    const POINT pts[4] = {{0, 1}, {6, 1}, {6, 5}, {0, 5}};
    ASSERT_NE(ImgSelect(src, s, 2, pts, 4, 0, 1, 0, 0, 0, 0, E, E, E), 0);
    const Rgb got = Pixels(s[0]);
    ASSERT_EQ(got.width, 6);
    ASSERT_EQ(got.height, 4);
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ(std::memcmp(got.At(0, y), pic.At(0, y + 1), 18), 0);
    for (HGLOBAL h : {src, s[0], s[1]})
        ImgFree(h);
}

TEST(Select, TrianglePastesOnlyItsInside) {
    HGLOBAL src = MakeHandle(Solid(8, 8, 255, 0, 0));
    HGLOBAL s[2] = {};
    const POINT tri[3] = {{0, 0}, {8, 0}, {0, 8}}; // the top-left half
    ASSERT_NE(ImgSelect(src, s, 2, tri, 3, 0, 1, 0, 0, 0, 0, E, E, E), 0);
    HGLOBAL canvas = ImgNew(8, 8, 24, 0, 0, 255, 0, E, E, E);
    // The inside's box is 7 x 7 (pixel centres inside the triangle); centred on (3, 3).
    HGLOBAL out = ImgPasteSelection(canvas, s, 0, 0, 0, 255, 0, 0, 0, 3, 3, 1, 0, E, E, E);
    const Rgb got = Pixels(out);
    EXPECT_EQ(got.At(0, 0)[0], 255); // inside: red
    EXPECT_EQ(got.At(6, 0)[0], 255);
    EXPECT_EQ(got.At(0, 6)[0], 255);
    EXPECT_EQ(got.At(6, 6)[2], 255); // in the box, outside the triangle: the canvas' blue
    EXPECT_EQ(got.At(6, 6)[0], 0);
    EXPECT_EQ(got.At(7, 7)[0], 0);
    for (HGLOBAL h : {src, s[0], s[1], canvas, out})
        ImgFree(h);
    HGLOBAL none[2] = {};
    const POINT off[4] = {{20, 20}, {30, 20}, {30, 30}, {20, 30}};
    HGLOBAL pic = MakeHandle(Solid(8, 8, 1, 2, 3));
    EXPECT_EQ(ImgSelect(pic, none, 2, off, 4, 0, 1, 0, 0, 0, 0, E, E, E), 0);
    EXPECT_EQ(none[0], nullptr);
    EXPECT_EQ(ImgSelect(pic, none, 3, nullptr, 0, 0, 1, 0, 0, 0, 0, E, E, E), 0);
    ImgFree(pic);
}

TEST(Paste, QuarterTurnsAreExactAndFillTheSwappedCanvas) {
    for (auto [w, h] : {std::pair{6, 4}, {7, 5}, {5, 8}}) {
        const Rgb pic = Noise(w, h, unsigned(w * 100 + h));
        HGLOBAL src = MakeHandle(pic);
        // -9000: clockwise; +9000: counterclockwise (the engine's directions 1 and 2).
        HGLOBAL cw = TurnOnto(src, h, w, -9000, h / 2, w / 2);
        HGLOBAL ccw = TurnOnto(src, h, w, 9000, h / 2, w / 2);
        const Rgb a = Pixels(cw), b = Pixels(ccw);
        ASSERT_EQ(a.width, h);
        ASSERT_EQ(a.height, w);
        for (int y = 0; y < w; ++y)
            for (int x = 0; x < h; ++x) {
                // Clockwise: source (x, y) goes to (h - 1 - y, x).
                EXPECT_EQ(std::memcmp(a.At(x, y), pic.At(y, h - 1 - x), 3), 0) << x << "," << y;
                EXPECT_EQ(std::memcmp(b.At(x, y), pic.At(w - 1 - y, x), 3), 0) << x << "," << y;
            }
        HGLOBAL same = TurnOnto(src, w, h, 0, w / 2, h / 2);
        EXPECT_EQ(MaxDiff(Pixels(same), pic), 0);
        HGLOBAL half = TurnOnto(src, w, h, 18000, w / 2, h / 2);
        const Rgb c = Pixels(half);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                EXPECT_EQ(std::memcmp(c.At(x, y), pic.At(w - 1 - x, h - 1 - y), 3), 0);
        for (HGLOBAL x : {src, cw, ccw, same, half})
            ImgFree(x);
    }
}

TEST(Paste, CentredOnThePointAndKeptInsideWhenItFits) {
    const Rgb red = Solid(4, 2, 255, 0, 0);
    HGLOBAL src = MakeHandle(red);
    // Centred: (10, 6) puts the 4 x 2 picture at (8, 5).
    HGLOBAL out = TurnOnto(src, 20, 12, 0, 10, 6, 0);
    Rgb got = Pixels(out);
    EXPECT_EQ(got.At(8, 5)[0], 255);
    EXPECT_EQ(got.At(11, 6)[0], 255);
    EXPECT_EQ(got.At(7, 5)[0], 0);
    EXPECT_EQ(got.At(12, 5)[0], 0);
    EXPECT_EQ(got.At(8, 4)[0], 0);
    ImgFree(out);
    // The fitted-box paste about (BW / 2 - 1, BH / 2 - 1) covers the whole
    // canvas: no border column or row is left.
    HGLOBAL full = MakeHandle(Solid(160, 120, 255, 0, 0));
    out = TurnOnto(full, 160, 120, 0, 79, 59, 0);
    EXPECT_EQ(MaxDiff(Pixels(out), Solid(160, 120, 255, 0, 0)), 0);
    ImgFree(out);
    // A picture bigger than the canvas is cut, not moved.
    out = TurnOnto(full, 20, 10, 0, 10, 5, 0);
    EXPECT_EQ(MaxDiff(Pixels(out), Solid(20, 10, 255, 0, 0)), 0);
    ImgFree(out);
    // Angles other than quarter turns are refused.
    HGLOBAL canvas = ImgNew(10, 10, 24, 0, 0, 0, 0, E, E, E);
    HGLOBAL sel[2] = {};
    ImgSelect(src, sel, 1, nullptr, 0, 0, 1, 0, 0, 0, 0, E, E, E);
    EXPECT_EQ(ImgPasteSelection(canvas, sel, 4500, 0, 0, 255, 0, 0, 0, 5, 5, 1, 0, E, E, E),
              nullptr);
    for (HGLOBAL h : {src, full, canvas, sel[0], sel[1]})
        ImgFree(h);
}

TEST(Paste, WhiteOfTheImageLetsTheBackgroundShow) {
    HGLOBAL back = ImgNew(6, 4, 24, 0, 0, 255, 0, E, E, E);
    Rgb pic = Solid(3, 2, 10, 200, 10);
    std::memset(pic.At(1, 0), 255, 3);
    pic.At(2, 1)[0] = 254; // nearly white stays
    std::memset(pic.At(2, 1) + 1, 255, 2);
    HGLOBAL img = MakeHandle(pic);
    HGLOBAL out = ImgPasteImage(back, img, 255, 255, 255, 255, 0, 0, 0, 2, 1, 1, 0, E, E, E);
    ASSERT_NE(out, nullptr);
    const Rgb got = Pixels(out);
    EXPECT_EQ(got.width, 6);
    EXPECT_EQ(got.At(2, 1)[1], 200); // the image's top-left corner at (2, 1)
    EXPECT_EQ(got.At(3, 1)[2], 255); // white: background blue
    EXPECT_EQ(got.At(3, 1)[0], 0);
    EXPECT_EQ(got.At(4, 2)[0], 254);
    EXPECT_EQ(got.At(1, 1)[2], 255); // outside the image
    // Parts beyond the background are cut.
    HGLOBAL edge = ImgPasteImage(back, img, 255, 255, 255, 255, 0, 0, 0, 5, 3, 1, 0, E, E, E);
    EXPECT_EQ(Pixels(edge).At(5, 3)[1], 200);
    // The background stays as it was.
    EXPECT_EQ(MaxDiff(Pixels(back), Solid(6, 4, 0, 0, 255)), 0);
    for (HGLOBAL h : {back, img, out, edge})
        ImgFree(h);
}

TEST(Depth, LoadedBmpKeepsItsDepthEverythingElseIs24) {
    HGLOBAL h8 = ImgLoad(Fixture("bmp8.bmp").c_str(), 0, 0, E, E, E);
    ASSERT_NE(h8, nullptr);
    uint8_t info[36];
    ASSERT_NE(ImgInfo(h8, info), 0);
    EXPECT_EQ(info[0], 8);
    HGLOBAL sel[2] = {};
    ASSERT_NE(ImgSelect(h8, sel, 1, nullptr, 0, 0, 1, 0, 0, 0, 0, E, E, E), 0);
    ASSERT_NE(ImgInfo(sel[0], info), 0);
    EXPECT_EQ(info[0], 24);
    EXPECT_EQ(MaxDiff(Pixels(sel[0]), Pixels(h8)), 0);
    HGLOBAL pasted = ImgPasteImage(h8, h8, 255, 255, 255, 255, 0, 0, 0, 0, 0, 1, 0, E, E, E);
    ASSERT_NE(ImgInfo(pasted, info), 0);
    EXPECT_EQ(info[0], 24);
    for (HGLOBAL h : {h8, sel[0], sel[1], pasted})
        ImgFree(h);
}

TEST(Resample, LargePicturesGiveTheSameResultInParts) {
    // Big enough to be shared among threads: 12 x 12 blocks averaged exactly.
    const Rgb pic = Noise(1200, 900, 9);
    HGLOBAL src = MakeHandle(pic);
    HGLOBAL copy = ImgCopy(src, 0, E, E, E);
    EXPECT_EQ(MaxDiff(Pixels(copy), pic), 0);
    HGLOBAL a[2] = {}, b[2] = {};
    ASSERT_NE(ImgSelect(src, a, 1, nullptr, 0, 0, 1, 0, 0, 0, 0, E, E, E), 0);
    ASSERT_NE(ImgResampleSelection(a, b, 100, 75, 1, 0, E, E, E), 0);
    const Rgb got = Pixels(b[0]);
    int worst = 0;
    for (int y = 0; y < 75; ++y)
        for (int x = 0; x < 100; ++x)
            for (int ch = 0; ch < 3; ++ch) {
                int sum = 0;
                for (int j = 0; j < 12; ++j)
                    for (int i = 0; i < 12; ++i)
                        sum += pic.At(12 * x + i, 12 * y + j)[ch];
                worst = std::max(worst, std::abs(got.At(x, y)[ch] - (sum + 72) / 144));
            }
    EXPECT_LE(worst, 1);
    for (HGLOBAL h : {src, copy, a[0], a[1], b[0], b[1]})
        ImgFree(h);
}
