// Reading 24-bit bitmap files and comparing pictures, for the DV and capture
// tests.
#pragma once

#include "TestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace bmptest {

// A 24-bit picture, rows top-down, three bytes a pixel (blue, green, red),
// no padding.
struct Picture {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint8_t> Pixels;
    const std::uint8_t* At(int x, int y) const { return &Pixels[(std::size_t(y) * Width + x) * 3]; }
};

inline std::uint32_t Le32(const std::string& b, std::size_t o) {
    return std::uint8_t(b[o]) | std::uint8_t(b[o + 1]) << 8 | std::uint8_t(b[o + 2]) << 16 |
           std::uint32_t(std::uint8_t(b[o + 3])) << 24;
}

// From a bottom-up (positive height) 24-bit bitmap with padded rows, as the
// bitmap file or a packed bitmap after its 14-byte file header holds it.
inline bool FromBottomUp(const std::uint8_t* rows, int width, int height, Picture& pic) {
    pic.Width = width;
    pic.Height = height;
    pic.Pixels.resize(std::size_t(width) * height * 3);
    const std::size_t stride = (std::size_t(width) * 3 + 3) & ~std::size_t(3);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* r = rows + std::size_t(height - 1 - y) * stride;
        std::copy(r, r + std::size_t(width) * 3, pic.Pixels.begin() + std::size_t(y) * width * 3);
    }
    return true;
}

// Parses a 24-bit bitmap file; false when it is not one.
inline bool ParseBmp(const std::string& b, Picture& pic) {
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M')
        return false;
    const std::uint32_t off = Le32(b, 10);
    const int w = static_cast<int>(Le32(b, 18));
    const int h = static_cast<int>(Le32(b, 22));
    if ((std::uint8_t(b[28]) | std::uint8_t(b[29]) << 8) != 24 || w <= 0 || h <= 0)
        return false;
    const std::size_t stride = (std::size_t(w) * 3 + 3) & ~std::size_t(3);
    if (b.size() < off + stride * h)
        return false;
    return FromBottomUp(reinterpret_cast<const std::uint8_t*>(b.data()) + off, w, h, pic);
}

inline std::string ReadAll(const std::string& path) {
    std::string bytes;
    testsupport::ReadFileBytes(path, bytes);
    return bytes;
}

// Width and height of a 24-bit bitmap file, (0, 0) when it is none.
inline std::pair<int, int> BmpSize(const std::string& path) {
    Picture pic;
    if (!ParseBmp(ReadAll(path), pic))
        return {0, 0};
    return {pic.Width, pic.Height};
}

// A media file name as a test case name ('-' is not allowed there).
inline std::string CaseName(std::string name) {
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

// Peak signal-to-noise ratio of two pictures of one size over all channels.
inline double Psnr(const Picture& a, const Picture& b) {
    double sum = 0;
    for (std::size_t i = 0; i < a.Pixels.size(); ++i) {
        const double d = double(a.Pixels[i]) - double(b.Pixels[i]);
        sum += d * d;
    }
    const double mse = sum / double(a.Pixels.size());
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// Largest difference of the channel means of a w x h region at (x, y).
inline double RegionMeanDiff(const Picture& a, const Picture& b, int x, int y, int w, int h) {
    double worst = 0;
    for (int c = 0; c < 3; ++c) {
        double sa = 0, sb = 0;
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i) {
                sa += a.At(i, j)[c];
                sb += b.At(i, j)[c];
            }
        worst = std::max(worst, std::fabs(sa - sb) / (w * h));
    }
    return worst;
}

} // namespace bmptest
