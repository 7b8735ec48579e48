#include "dv/DvPicture.h"

namespace dv {

namespace {

// BT.601 studio range in 16.16: 255/219 for luma, the colour-difference
// factors scaled by 255/224.
constexpr int kY = 76309;   // 1.164383
constexpr int kRV = 104597; // 1.596027
constexpr int kGU = 25675;  // 0.391762
constexpr int kGV = 53279;  // 0.812968
constexpr int kBU = 132201; // 2.017232
constexpr int kHalf = 1 << 15;

inline std::uint8_t Clamp16(int v) {
    v = (v + kHalf) >> 16;
    return static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

inline int Luma(const std::uint8_t* p) {
    return (p[0] * 29 + p[1] * 150 + p[2] * 77) >> 8;
}

std::uint8_t* TopRow(std::uint8_t* pic, int width, int height, int r) {
    return pic + static_cast<std::size_t>(height - 1 - r) * RowBytes(width);
}

// Shared walk of the second-field lines: for each, the first-field lines
// above and below (the bottom line has only the one above).
template <class PixelFn> void ForSecondField(std::uint8_t* pic, int width, int height, PixelFn fn) {
    for (int r = 1; r < height; r += 2) {
        const std::uint8_t* above = TopRow(pic, width, height, r - 1);
        const std::uint8_t* below = r + 1 < height ? TopRow(pic, width, height, r + 1) : above;
        std::uint8_t* line = TopRow(pic, width, height, r);
        for (int x = 0; x < width; ++x)
            fn(line + 3 * x, above + 3 * x, below + 3 * x);
    }
}

void Interpolate(std::uint8_t* p, const std::uint8_t* a, const std::uint8_t* b) {
    for (int c = 0; c < 3; ++c)
        p[c] = static_cast<std::uint8_t>((a[c] + b[c] + 1) / 2);
}

} // namespace

void YuvPixelToBgr(int y, int cb, int cr, std::uint8_t bgr[3]) {
    const int yy = kY * (y - 16);
    const int u = cb - 128;
    const int v = cr - 128;
    bgr[0] = Clamp16(yy + kBU * u);
    bgr[1] = Clamp16(yy - kGU * u - kGV * v);
    bgr[2] = Clamp16(yy + kRV * v);
}

namespace {

// The conversion's terms for every sample value, each as YuvPixelToBgr sums
// them (the rounding half with the luma), and the clamp of a shifted sum.
struct YuvTables {
    int Y[256], BU[256], GU[256], GV[256], RV[256];
    std::uint8_t Clamp[2048]; // (sum >> 16) + 1024 -> 0..255 (sums span -280 .. 540)
    YuvTables() {
        for (int i = 0; i < 256; ++i) {
            Y[i] = kY * (i - 16) + kHalf;
            BU[i] = kBU * (i - 128);
            GU[i] = -kGU * (i - 128);
            GV[i] = -kGV * (i - 128);
            RV[i] = kRV * (i - 128);
        }
        for (int i = 0; i < 2048; ++i)
            Clamp[i] = static_cast<std::uint8_t>(i < 1024 ? 0 : (i > 1024 + 255 ? 255 : i - 1024));
    }
};

const YuvTables& Tables() {
    static const YuvTables tables;
    return tables;
}

} // namespace

void YuvToBgr(const YuvPlanes& in, int width, int height, std::uint8_t* out) {
    const YuvTables& t = Tables();
    const std::uint8_t* clamp = t.Clamp + 1024;
    const int group = 1 << in.ChromaShiftX;
    for (int r = 0; r < height; ++r) {
        const std::uint8_t* y = in.Y + static_cast<std::size_t>(r) * in.StrideY;
        const int cr_row = r >> in.ChromaShiftY;
        const std::uint8_t* cb = in.Cb + static_cast<std::size_t>(cr_row) * in.StrideCb;
        const std::uint8_t* cr = in.Cr + static_cast<std::size_t>(cr_row) * in.StrideCr;
        std::uint8_t* o = TopRow(out, width, height, r);
        // Each chroma sample serves the group of luma samples it covers.
        for (int x0 = 0, cx = 0; x0 < width; x0 += group, ++cx) {
            const int bu = t.BU[cb[cx]], g = t.GU[cb[cx]] + t.GV[cr[cx]], rv = t.RV[cr[cx]];
            const int x1 = x0 + group < width ? x0 + group : width;
            for (int x = x0; x < x1; ++x) {
                const int yy = t.Y[y[x]];
                std::uint8_t* p = o + 3 * x;
                p[0] = clamp[(yy + bu) >> 16];
                p[1] = clamp[(yy + g) >> 16];
                p[2] = clamp[(yy + rv) >> 16];
            }
        }
        for (std::size_t pad = static_cast<std::size_t>(width) * 3; pad < RowBytes(width); ++pad)
            o[pad] = 0;
    }
}

void CorrectField(std::uint8_t* pic, int width, int height) {
    ForSecondField(pic, width, height, Interpolate);
}

void CorrectMovement(std::uint8_t* pic, int width, int height) {
    constexpr int limit = MovementThreshold * MovementThreshold;
    ForSecondField(pic, width, height,
                   [](std::uint8_t* p, const std::uint8_t* a, const std::uint8_t* b) {
                       const int l = Luma(p);
                       if ((l - Luma(a)) * (l - Luma(b)) > limit)
                           Interpolate(p, a, b);
                   });
}

void ApplyCorrection(int code, std::uint8_t* pic, int width, int height) {
    if (code == CorrectionField)
        CorrectField(pic, width, height);
    else if (code == CorrectionMovement)
        CorrectMovement(pic, width, height);
}

} // namespace dv
