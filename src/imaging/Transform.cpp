/*
 * Geometry on 24-bit pictures and their one-byte masks: resampling, quarter turns, pasting through
 * a mask or key colour, and turning a polygon into a clipped box with a mask. Resample first
 * builds a tap table for each axis with MakeTaps, in which every output position lists its source
 * positions and 14-bit fixed-point weights that Normalise forces to sum to exactly one.
 * ParallelRows then splits the output rows among threads that each run ResampleRows. TurnQuarters
 * and TurnMaskQuarters share TurnedSource for the inverse mapping, so a picture and its mask turn
 * alike, and PolygonBox yields the box and mask that Paste takes.
 */
#include "imaging/Transform.h"

#include <algorithm>
#include <cstring>
#include <system_error>
#include <thread>

namespace imaging {

namespace {

// Weights are fixed point with 14 fraction bits, so kOne is 16384 and stands for a weight of 1.
constexpr int kWeightBits = 14;
constexpr uint32_t kOne = 1u << kWeightBits;

// For each output position, the source positions that feed it and their
// weights (summing to kOne exactly).
struct Taps {
    // The taps of output i run from first[i] up to first[i + 1], so the last entry closes the
    // final range.
    std::vector<int> first; // index into index/weight of output i's first tap; size n + 1
    std::vector<int> index;
    std::vector<uint32_t> weight;
};

// Rounding each weight on its own can leave a range's sum a little off either way; giving the
// difference to the heaviest tap (the first one on ties) makes it exactly kOne, which keeps a
// one-colour picture exact. Unsigned wraparound makes a negative difference come out right.
void Normalise(Taps& t, size_t from) {
    uint32_t sum = 0;
    size_t big = from;
    for (size_t k = from; k < t.weight.size(); ++k) {
        sum += t.weight[k];
        if (t.weight[k] > t.weight[big])
            big = k;
    }
    t.weight[big] += kOne - sum; // the rounding rest goes to the heaviest tap
}

// Taps for n source positions mapped to m output positions; the divisions need both to be
// positive.
Taps MakeTaps(int n, int m) {
    Taps t;
    t.first.reserve(size_t(m) + 1);
    if (m <= n) {
        // Output i covers source [i n / m, (i + 1) n / m): weights are the
        // overlaps, counted in units of 1 / m.
        for (int i = 0; i < m; ++i) {
            t.first.push_back(int(t.index.size()));
            const int64_t lo = int64_t(i) * n, hi = int64_t(i + 1) * n;
            const size_t from = t.index.size();
            // With n = 5 and m = 2, output 0 covers [0, 5) in units of 1/2: sources 0, 1 and 2
            // overlap by 2, 2 and 1, giving weights 6554, 6554 and 3277, and the sum 16385 takes 1
            // from the first tap. When m equals n, each output gets one tap of kOne, a plain copy.
            for (int64_t j = lo / m; j < n && j * m < hi; ++j) {
                const int64_t overlap = std::min(hi, (j + 1) * m) - std::max(lo, j * m);
                if (overlap <= 0)
                    continue;
                t.index.push_back(int(j));
                t.weight.push_back(uint32_t((overlap * kOne + n / 2) / n));
            }
            Normalise(t, from);
        }
    } else {
        // Output centre i + 1/2 sits at source (i + 1/2) n / m; in units of
        // 1 / (2m) the left sample's centre offset is (2i + 1) n - m.
        const int64_t unit = 2 * int64_t(m);
        for (int i = 0; i < m; ++i) {
            t.first.push_back(int(t.index.size()));
            const size_t from = t.index.size();
            // With n = 2 and m = 4 (unit 8), output 0 has pos -2 and holds source 0; output 1 has
            // pos 2, weights 12288 and 4096 on sources 0 and 1; output 2 has pos 6, weights 4096
            // and 12288; output 3 has j = 1, the last source, and holds it.
            const int64_t pos = (2 * int64_t(i) + 1) * n - m;
            // Output centres left of the first source centre repeat the edge pixel.
            if (pos <= 0) {
                t.index.push_back(0);
                t.weight.push_back(kOne);
            } else {
                const int64_t j = pos / unit, frac = pos % unit;
                // Centres at or past the last source centre likewise repeat it.
                if (j >= n - 1) {
                    t.index.push_back(n - 1);
                    t.weight.push_back(kOne);
                } else {
                    const uint32_t right = uint32_t((frac * kOne + unit / 2) / unit);
                    t.index.push_back(int(j));
                    t.weight.push_back(kOne - right);
                    t.index.push_back(int(j + 1));
                    t.weight.push_back(right);
                }
            }
            Normalise(t, from);
        }
    }
    t.first.push_back(int(t.index.size()));
    return t;
}

} // namespace

namespace {

// Output rows y0..y1 of the separable resample: vertical taps into one row of
// sums, then horizontal taps.
void ResampleRows(const View24& src, const MutView24& dst, const Taps& tx, const Taps& ty, int y0,
                  int y1) {
    const size_t srcBytes = size_t(src.width) * 3;
    // acc sums the weighted bytes of one output row over its source rows; each byte reaches at
    // most 255 x 16384, which fits 32 bits.
    std::vector<uint32_t> acc(srcBytes);
    std::vector<uint32_t> mid(srcBytes); // the row resampled vertically, scaled by 256
    for (int y = y0; y < y1; ++y) {
        std::fill(acc.begin(), acc.end(), 0u);
        // Vertical pass: every byte of the row is weighted alike, so the blue, green, red layout
        // needs no special case.
        for (int k = ty.first[y]; k < ty.first[y + 1]; ++k) {
            const uint8_t* row = src.Row(ty.index[k]);
            const uint32_t w = ty.weight[k];
            uint32_t* a = acc.data();
            for (size_t b = 0; b < srcBytes; ++b)
                a[b] += w * row[b];
        }
        for (size_t b = 0; b < srcBytes; ++b)
            mid[b] = (acc[b] + 32) >> 6;
        uint8_t* out = dst.Row(y);
        for (int x = 0; x < dst.width; ++x) {
            uint32_t s0 = 0, s1 = 0, s2 = 0;
            // The horizontal sums reach at most 65280 x 16384, which is under 2^32.
            for (int k = tx.first[x]; k < tx.first[x + 1]; ++k) {
                const uint32_t* m = mid.data() + size_t(tx.index[k]) * 3;
                const uint32_t w = tx.weight[k];
                s0 += w * m[0];
                s1 += w * m[1];
                s2 += w * m[2];
            }
            // Removes both the 256 scale of mid and the 14 weight bits, rounding to nearest.
            constexpr int shift = kWeightBits + 8;
            constexpr uint32_t half = 1u << (shift - 1);
            out[3 * x] = uint8_t(std::min<uint32_t>(255, (s0 + half) >> shift));
            out[3 * x + 1] = uint8_t(std::min<uint32_t>(255, (s1 + half) >> shift));
            out[3 * x + 2] = uint8_t(std::min<uint32_t>(255, (s2 + half) >> shift));
        }
    }
}

} // namespace

void ParallelRows(int rows, int64_t work, const std::function<void(int, int)>& fn) {
    // Threads are used only from 2^20 units of work, at most 8 of them; hardware_concurrency may
    // report 0, which the next line raises to 1, and capping at rows keeps every part non-empty.
    int parts =
        work >= (int64_t(1) << 20) ? int(std::min(8u, std::thread::hardware_concurrency())) : 1;
    parts = std::max(1, std::min(parts, rows));
    std::vector<std::thread> threads;
    for (int p = 1; p < parts; ++p) {
        // Rows are split evenly: 10 rows in 3 parts give 0..3, 3..6 and 6..10.
        const int y0 = int(int64_t(rows) * p / parts), y1 = int(int64_t(rows) * (p + 1) / parts);
        try {
            threads.emplace_back(fn, y0, y1);
        } catch (const std::system_error&) {
            // Running the part inline keeps every row covered.
            fn(y0, y1); // no thread to be had: do it here
        }
    }
    // The first part runs on the calling thread while the others work; all are joined before the
    // return, so references captured in fn stay valid.
    fn(0, int(int64_t(rows) / parts));
    for (std::thread& t : threads)
        t.join();
}

void Resample(const View24& src, const MutView24& dst) {
    const Taps tx = MakeTaps(src.width, dst.width), ty = MakeTaps(src.height, dst.height);
    // Work counts source plus destination pixels; the lambda captures the tap tables by reference,
    // which holds because ParallelRows joins every thread before returning.
    ParallelRows(dst.height, int64_t(src.width) * src.height + int64_t(dst.width) * dst.height,
                 [&](int y0, int y1) { ResampleRows(src, dst, tx, ty, y0, y1); });
}

std::vector<uint8_t> ResampleMask(const std::vector<uint8_t>& mask, int width, int height,
                                  int newWidth, int newHeight) {
    std::vector<uint8_t> out(size_t(newWidth) * size_t(newHeight));
    for (int y = 0; y < newHeight; ++y) {
        // Source row under the output row's centre, rounded down: turning 3 rows into 2 picks rows
        // 0 and 2.
        const int sy = int((2 * int64_t(y) + 1) * height / (2 * int64_t(newHeight)));
        for (int x = 0; x < newWidth; ++x) {
            const int sx = int((2 * int64_t(x) + 1) * width / (2 * int64_t(newWidth)));
            out[size_t(y) * newWidth + x] = mask[size_t(sy) * width + sx];
        }
    }
    return out;
}

namespace {

// Source position of turned pixel (x, y) for a w x h source.
inline void TurnedSource(int quarters, int w, int h, int x, int y, int& sx, int& sy) {
    switch (quarters) {
    case 1: // counterclockwise: the right column becomes the top row
        sx = w - 1 - y;
        sy = x;
        break;
    case 2:
        sx = w - 1 - x;
        sy = h - 1 - y;
        break;
    case 3: // clockwise: the bottom row becomes the left column
        sx = y;
        sy = h - 1 - x;
        break;
    default:
        sx = x;
        sy = y;
        break;
    }
}

} // namespace

bool TurnQuarters(const View24& src, int quarters, Picture& out) {
    // Masking with 3 maps 5 to 1 and -1 to 3, so a negative count turns clockwise.
    quarters &= 3;
    // Odd turns swap width and height.
    const int w = (quarters & 1) ? src.height : src.width;
    const int h = (quarters & 1) ? src.width : src.height;
    Picture pic;
    if (!Make24(pic, w, h))
        return false;
    for (int y = 0; y < h; ++y) {
        uint8_t* d = pic.Row(y);
        // With no turn, each row is a straight copy.
        if (quarters == 0) {
            std::memcpy(d, src.Row(y), size_t(w) * 3);
            continue;
        }
        for (int x = 0; x < w; ++x) {
            int sx, sy;
            TurnedSource(quarters, src.width, src.height, x, y, sx, sy);
            std::memcpy(d + 3 * x, src.Row(sy) + 3 * sx, 3);
        }
    }
    out = std::move(pic);
    return true;
}

std::vector<uint8_t> TurnMaskQuarters(const std::vector<uint8_t>& mask, int width, int height,
                                      int quarters) {
    quarters &= 3;
    const int w = (quarters & 1) ? height : width;
    const int h = (quarters & 1) ? width : height;
    // The turned mask has the same byte count, w x h in either order.
    std::vector<uint8_t> out(mask.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int sx, sy;
            TurnedSource(quarters, width, height, x, y, sx, sy);
            out[size_t(y) * w + x] = mask[size_t(sy) * width + sx];
        }
    return out;
}

void Paste(const MutView24& canvas, const View24& pic, const uint8_t* mask, int left, int top,
           const uint32_t* key) {
    // Clip bounds in canvas coordinates; the 64-bit sums keep left + width from overflowing.
    const int x0 = std::max(0, left), y0 = std::max(0, top);
    const int x1 = int(std::min<int64_t>(canvas.width, int64_t(left) + pic.width));
    const int y1 = int(std::min<int64_t>(canvas.height, int64_t(top) + pic.height));
    if (x0 >= x1 || y0 >= y1)
        return;
    // The key's bytes are unpacked to match the blue, green, red order of the pixels.
    const uint8_t kb = key ? uint8_t(*key) : 0, kg = key ? uint8_t(*key >> 8) : 0,
                  kr = key ? uint8_t(*key >> 16) : 0;
    for (int y = y0; y < y1; ++y) {
        const int sy = y - top;
        const uint8_t* s = pic.Row(sy) + size_t(x0 - left) * 3;
        uint8_t* d = canvas.Row(y) + size_t(x0) * 3;
        if (!mask && !key) {
            std::memcpy(d, s, size_t(x1 - x0) * 3);
            continue;
        }
        // The mask is indexed in picture coordinates, so rows and columns cut by clipping skip
        // their mask bytes too.
        const uint8_t* m = mask ? mask + size_t(sy) * pic.width + (x0 - left) : nullptr;
        for (int x = x0; x < x1; ++x, s += 3, d += 3) {
            // m advances only when a mask is given, keeping it in step with s and d.
            if (m && !*m++)
                continue;
            if (key && s[0] == kb && s[1] == kg && s[2] == kr)
                continue;
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
        }
    }
}

// xy holds count vertices as x, y pairs; width and height are the canvas size the result is
// clipped to.
bool PolygonBox(const int* xy, int count, int width, int height, int& left, int& top, int& boxWidth,
                int& boxHeight, std::vector<uint8_t>& mask) {
    if (count < 3 || width <= 0 || height <= 0)
        return false;
    int64_t minX = xy[0], maxX = xy[0], minY = xy[1], maxY = xy[1];
    for (int i = 1; i < count; ++i) {
        minX = std::min<int64_t>(minX, xy[2 * i]);
        maxX = std::max<int64_t>(maxX, xy[2 * i]);
        minY = std::min<int64_t>(minY, xy[2 * i + 1]);
        maxY = std::max<int64_t>(maxY, xy[2 * i + 1]);
    }
    // Only pixels between the clamped extremes can have centres inside: the pixel at maxX has its
    // centre at maxX + 0.5, beyond every vertex.
    const int bx0 = int(std::clamp<int64_t>(minX, 0, width));
    const int bx1 = int(std::clamp<int64_t>(maxX, 0, width));
    const int by0 = int(std::clamp<int64_t>(minY, 0, height));
    const int by1 = int(std::clamp<int64_t>(maxY, 0, height));
    if (bx0 >= bx1 || by0 >= by1)
        return false;
    const int bw = bx1 - bx0, bh = by1 - by0;
    std::vector<uint8_t> in(size_t(bw) * bh, 0);
    int tx0 = bw, tx1 = -1, ty0 = bh, ty1 = -1;
    std::vector<double> cross;
    for (int y = 0; y < bh; ++y) {
        // Even-odd rule along the row through the pixel centres.
        const double cy = by0 + y + 0.5;
        cross.clear();
        for (int i = 0; i < count; ++i) {
            const double ax = xy[2 * i], ay = xy[2 * i + 1];
            const int j = (i + 1) % count;
            const double bxp = xy[2 * j], byp = xy[2 * j + 1];
            // The half-open test counts a vertex on the scan line once and skips horizontal edges,
            // so crossings pair up into inside spans.
            if ((ay > cy) != (byp > cy))
                cross.push_back(ax + (cy - ay) * (bxp - ax) / (byp - ay));
        }
        std::sort(cross.begin(), cross.end());
        for (size_t c = 0; c + 1 < cross.size(); c += 2) {
            for (int x = 0; x < bw; ++x) {
                const double cx = bx0 + x + 0.5;
                // Strict comparisons leave pixels whose centre lies exactly on an edge outside.
                // For the square with corners (0, 0) and (4, 4), row 0 crosses at 0 and 4, so
                // pixels 0 to 3 are inside.
                if (cx > cross[c] && cx < cross[c + 1]) {
                    in[size_t(y) * bw + x] = 1;
                    tx0 = std::min(tx0, x);
                    tx1 = std::max(tx1, x);
                    ty0 = std::min(ty0, y);
                    ty1 = std::max(ty1, y);
                }
            }
        }
    }
    // No pixel centre is inside: the polygon misses the canvas or is too thin to cover a centre.
    if (tx1 < 0)
        return false;
    // The box shrinks to the pixels actually found inside, which can be smaller than the vertex
    // bounds.
    left = bx0 + tx0;
    top = by0 + ty0;
    boxWidth = tx1 - tx0 + 1;
    boxHeight = ty1 - ty0 + 1;
    mask.assign(size_t(boxWidth) * boxHeight, 0);
    bool all = true;
    for (int y = 0; y < boxHeight; ++y)
        for (int x = 0; x < boxWidth; ++x) {
            const uint8_t v = in[size_t(ty0 + y) * bw + tx0 + x];
            mask[size_t(y) * boxWidth + x] = v;
            all = all && v;
        }
    // An empty mask tells the caller the whole box is inside; the square example ends here as a 4
    // x 4 box with no mask.
    if (all)
        mask.clear();
    return true;
}

} // namespace imaging
