#include "dv/DvPicture.h"

#include "dv/Simd.h"

#include <cstring>
#include <vector>

#ifdef QUILLON_HAVE_SSSE3_PATH
#include <tmmintrin.h>
#endif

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

// The lines of one picture row: luma, the chroma line that serves it, and
// the output line.
struct RowLines {
    const std::uint8_t* Y;
    const std::uint8_t* Cb;
    const std::uint8_t* Cr;
    int ChromaRow;
    std::uint8_t* Out;
};

// Walks the rows top-down, hands each to convert, then zeroes its padding.
template <class RowFn>
void ForEachRow(const YuvPlanes& in, int width, int height, std::uint8_t* out, RowFn convert) {
    const std::size_t used = static_cast<std::size_t>(width) * 3, row = RowBytes(width);
    for (int r = 0; r < height; ++r) {
        RowLines l;
        l.Y = in.Y + static_cast<std::size_t>(r) * in.StrideY;
        l.ChromaRow = r >> in.ChromaShiftY;
        l.Cb = in.Cb + static_cast<std::size_t>(l.ChromaRow) * in.StrideCb;
        l.Cr = in.Cr + static_cast<std::size_t>(l.ChromaRow) * in.StrideCr;
        l.Out = TopRow(out, width, height, r);
        convert(l);
        for (std::size_t pad = used; pad < row; ++pad)
            l.Out[pad] = 0;
    }
}

// Pixels x0 .. width - 1 of a row by the tables; x0 starts a chroma group.
void ConvertRowByTables(const RowLines& l, int shiftX, int x0, int width) {
    const YuvTables& t = Tables();
    const std::uint8_t* clamp = t.Clamp + 1024;
    const int group = 1 << shiftX;
    const std::uint8_t *y = l.Y, *cb = l.Cb, *cr = l.Cr; // held apart from the bytes written
    std::uint8_t* o = l.Out;
    // Each chroma sample serves the group of luma samples it covers.
    for (int cx = x0 >> shiftX; x0 < width; x0 += group, ++cx) {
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
}

#ifdef QUILLON_HAVE_SSSE3_PATH
#define SSSE3_FN QUILLON_SSSE3_FN
#define SSSE3_INLINE __attribute__((target("ssse3"), always_inline)) inline

// The SSSE3 path computes the same 32-bit sums as the tables, split so that
// 16-bit lanes suffice. With the coefficients as multiples of 65536 plus a
// 16-bit remainder, the luma term is kY * y = 65536 * y + kYFrac * y, and
// everything a chroma sample contributes (its own terms, the luma's -16 and
// the rounding half) is one 32-bit C = 65536 * Hi + Lo, Lo in 0 .. 65535.
// With kYFrac * y = 65536 * MulHi + MulLo:
//   sum >> 16 = y + MulHi + Hi + carry,  carry = MulLo + Lo > 65535
//             = y + MulHi + (Hi + 1) - (MulLo <= ~Lo).
// Per chroma sample the row keeps Hi + 1 and ~Lo of each colour; the final
// saturating pack clamps to 0 .. 255 like the table.
// The colours' chroma terms split the same way:
//   blue   kBU * u = 65536 * 2u + kBUFrac * u
//   green  -kGU * u - kGV * v = 65536 * -v - kGU * u + kGVFrac * v
//   red    kRV * v = 65536 * 2v + kRVFrac * v
constexpr int kYFrac = kY - 65536;
constexpr int kBUFrac = kBU - 2 * 65536;
constexpr int kGVFrac = 65536 - kGV;
constexpr int kRVFrac = kRV - 2 * 65536;
constexpr int kChromaBase = -16 * kY + kHalf;
// Two 16-bit factors side by side, as _mm_madd_epi16 takes them for (u, v).
constexpr int FactorPair(int u, int v) {
    return static_cast<int>((static_cast<unsigned>(u) & 0xFFFFu) |
                            (static_cast<unsigned>(v) << 16));
}
static_assert(kYFrac > 0 && kYFrac < 32768 && kGU < 32768, "16-bit factors");
static_assert(kBUFrac > -32768 && kBUFrac < 32768 && kRVFrac > -32768 && kRVFrac < 32768 &&
                  kGVFrac > -32768 && kGVFrac < 32768,
              "16-bit factors");

// Hi + 1 and ~Lo of every chroma sample of a row, per colour (blue, green,
// red), with room for whole 8-sample loads past the last one.
struct ChromaTerms {
    std::vector<std::int16_t> Buffer;
    int Stride = 0;
    explicit ChromaTerms(int samples)
        : Buffer(6 * static_cast<std::size_t>(samples + 16)), Stride(samples + 16) {}
    std::int16_t* Hi(int colour) { return Buffer.data() + colour * Stride; }
    std::int16_t* NotLo(int colour) { return Buffer.data() + (3 + colour) * Stride; }
    const std::int16_t* Hi(int colour) const { return Buffer.data() + colour * Stride; }
    const std::int16_t* NotLo(int colour) const { return Buffer.data() + (3 + colour) * Stride; }
};

// One colour's terms of 8 chroma samples: pairs and pairs2 hold (u, v) of 4
// samples each, negFactors the colour's 16-bit factors negated, high its
// multiple of 65536 in u and v. Worked on ~X = -X - 1 of the 32-bit rest X
// (C = 65536 * high + X): its low half is ~Lo, its high half ~(X >> 16), so
// Hi + 1 = high + (X >> 16) + 1 = high - (~X >> 16).
SSSE3_INLINE void StoreTerms(__m128i pairs, __m128i pairs2, __m128i negFactors, __m128i high,
                             std::int16_t* hi, std::int16_t* notLo) {
    const __m128i notBase = _mm_set1_epi32(~kChromaBase);
    const __m128i n = _mm_add_epi32(_mm_madd_epi16(pairs, negFactors), notBase);
    const __m128i n2 = _mm_add_epi32(_mm_madd_epi16(pairs2, negFactors), notBase);
    const __m128i lows = _mm_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i lows2 = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, 0, 1, 4, 5, 8, 9, 12, 13);
    _mm_storeu_si128(
        reinterpret_cast<__m128i*>(hi),
        _mm_sub_epi16(high, _mm_packs_epi32(_mm_srai_epi32(n, 16), _mm_srai_epi32(n2, 16))));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(notLo),
                     _mm_or_si128(_mm_shuffle_epi8(n, lows), _mm_shuffle_epi8(n2, lows2)));
}

// Fills the terms of the first count chroma samples of a row.
SSSE3_FN void ComputeChromaTerms(const std::uint8_t* cb, const std::uint8_t* cr, int count,
                                 ChromaTerms& terms) {
    const __m128i zero = _mm_setzero_si128(), mid = _mm_set1_epi16(128);
    const __m128i blue = _mm_set1_epi32(FactorPair(-kBUFrac, 0));
    const __m128i green = _mm_set1_epi32(FactorPair(kGU, -kGVFrac));
    const __m128i red = _mm_set1_epi32(FactorPair(0, -kRVFrac));
    for (int cx = 0; cx < count; cx += 8) {
        __m128i b, r;
        if (count - cx >= 8) {
            b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cb + cx));
            r = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cr + cx));
        } else { // the last few: no reading past the line
            std::uint8_t lastB[8] = {}, lastR[8] = {};
            std::memcpy(lastB, cb + cx, count - cx);
            std::memcpy(lastR, cr + cx, count - cx);
            b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(lastB));
            r = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(lastR));
        }
        const __m128i u = _mm_sub_epi16(_mm_unpacklo_epi8(b, zero), mid);
        const __m128i v = _mm_sub_epi16(_mm_unpacklo_epi8(r, zero), mid);
        const __m128i pairs = _mm_unpacklo_epi16(u, v), pairs2 = _mm_unpackhi_epi16(u, v);
        StoreTerms(pairs, pairs2, blue, _mm_add_epi16(u, u), terms.Hi(0) + cx, terms.NotLo(0) + cx);
        StoreTerms(pairs, pairs2, green, _mm_sub_epi16(zero, v), terms.Hi(1) + cx,
                   terms.NotLo(1) + cx);
        StoreTerms(pairs, pairs2, red, _mm_add_epi16(v, v), terms.Hi(2) + cx, terms.NotLo(2) + cx);
    }
}

// One colour of 16 pixels: y + MulHi in ym/ym2 and MulLo in ml/ml2 (8 pixels
// each), the chroma terms spread over the pixels by the two shuffles.
SSSE3_INLINE __m128i Colour16(__m128i ym, __m128i ym2, __m128i ml, __m128i ml2,
                              const std::int16_t* hi, const std::int16_t* notLo, __m128i spread,
                              __m128i spread2) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i h = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hi));
    const __m128i n = _mm_loadu_si128(reinterpret_cast<const __m128i*>(notLo));
    const __m128i a =
        _mm_add_epi16(_mm_add_epi16(ym, _mm_shuffle_epi8(h, spread)),
                      _mm_cmpeq_epi16(_mm_subs_epu16(ml, _mm_shuffle_epi8(n, spread)), zero));
    const __m128i b =
        _mm_add_epi16(_mm_add_epi16(ym2, _mm_shuffle_epi8(h, spread2)),
                      _mm_cmpeq_epi16(_mm_subs_epu16(ml2, _mm_shuffle_epi8(n, spread2)), zero));
    return _mm_packus_epi16(a, b);
}

// Shuffles that interleave 16 blue, green and red bytes into 48 bytes of
// pixels: Masks[k][c] takes colour c's bytes of output bytes 16k .. 16k + 15.
struct InterleaveMasks {
    alignas(16) std::uint8_t Masks[3][3][16];
    InterleaveMasks() {
        for (int k = 0; k < 3; ++k)
            for (int c = 0; c < 3; ++c)
                for (int i = 0; i < 16; ++i) {
                    const int at = 16 * k + i;
                    Masks[k][c][i] = static_cast<std::uint8_t>(at % 3 == c ? at / 3 : 0x80);
                }
    }
    SSSE3_INLINE __m128i Part(int k, __m128i b, __m128i g, __m128i r) const {
        const __m128i* m = reinterpret_cast<const __m128i*>(Masks[k]);
        return _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(b, _mm_load_si128(m)),
                                         _mm_shuffle_epi8(g, _mm_load_si128(m + 1))),
                            _mm_shuffle_epi8(r, _mm_load_si128(m + 2)));
    }
};

// A row in blocks of 16 pixels; the rest by the tables.
SSSE3_FN void ConvertRowSsse3(const RowLines& l, int shiftX, int width, const ChromaTerms& terms,
                              const InterleaveMasks& masks) {
    // Chroma terms per block and the shuffles that give each pixel its own.
    const int step = 16 >> shiftX;
    const __m128i spread = shiftX == 2
                               ? _mm_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 2, 3, 2, 3, 2, 3, 2, 3)
                               : _mm_setr_epi8(0, 1, 0, 1, 2, 3, 2, 3, 4, 5, 4, 5, 6, 7, 6, 7);
    const __m128i spread2 = _mm_add_epi8(spread, _mm_set1_epi8(shiftX == 2 ? 4 : 8));
    const __m128i zero = _mm_setzero_si128(), yFrac = _mm_set1_epi16(kYFrac);
    int x = 0;
    for (int c = 0; x + 16 <= width; x += 16, c += step) {
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(l.Y + x));
        const __m128i y1 = _mm_unpacklo_epi8(y, zero), y2 = _mm_unpackhi_epi8(y, zero);
        const __m128i ym = _mm_add_epi16(y1, _mm_mulhi_epu16(y1, yFrac));
        const __m128i ym2 = _mm_add_epi16(y2, _mm_mulhi_epu16(y2, yFrac));
        const __m128i ml = _mm_mullo_epi16(y1, yFrac), ml2 = _mm_mullo_epi16(y2, yFrac);
        const __m128i b =
            Colour16(ym, ym2, ml, ml2, terms.Hi(0) + c, terms.NotLo(0) + c, spread, spread2);
        const __m128i g =
            Colour16(ym, ym2, ml, ml2, terms.Hi(1) + c, terms.NotLo(1) + c, spread, spread2);
        const __m128i r =
            Colour16(ym, ym2, ml, ml2, terms.Hi(2) + c, terms.NotLo(2) + c, spread, spread2);
        __m128i* o = reinterpret_cast<__m128i*>(l.Out + 3 * x);
        _mm_storeu_si128(o, masks.Part(0, b, g, r));
        _mm_storeu_si128(o + 1, masks.Part(1, b, g, r));
        _mm_storeu_si128(o + 2, masks.Part(2, b, g, r));
    }
    ConvertRowByTables(l, shiftX, x, width);
}

SSSE3_FN void YuvToBgrSsse3(const YuvPlanes& in, int width, int height, std::uint8_t* out) {
    static const InterleaveMasks masks;
    // Blocks of 16 pixels take whole chroma samples (4 or 8) from the line.
    const int blocks = width > 0 ? width / 16 : 0, samples = (blocks * 16) >> in.ChromaShiftX;
    ChromaTerms terms(samples);
    int termsRow = -1;
    ForEachRow(in, width, height, out, [&](const RowLines& l) {
        if (l.ChromaRow != termsRow) {
            ComputeChromaTerms(l.Cb, l.Cr, samples, terms);
            termsRow = l.ChromaRow;
        }
        ConvertRowSsse3(l, in.ChromaShiftX, width, terms, masks);
    });
}

#endif

} // namespace

void YuvToBgrPortable(const YuvPlanes& in, int width, int height, std::uint8_t* out) {
    ForEachRow(in, width, height, out,
               [&](const RowLines& l) { ConvertRowByTables(l, in.ChromaShiftX, 0, width); });
}

void YuvToBgr(const YuvPlanes& in, int width, int height, std::uint8_t* out) {
#ifdef QUILLON_HAVE_SSSE3_PATH
    if (HasSsse3()) {
        YuvToBgrSsse3(in, width, height, out);
        return;
    }
#endif
    YuvToBgrPortable(in, width, height, out);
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
