// Writes small 24-bit ".bmp" files for the album tests and demonstration.
#pragma once

#include <windows.h>

#include <cstdio>
#include <functional>
#include <string>

// Each row is padded to a multiple of 4 bytes (w 5 gives 15 bytes, padded to 16) and stored as B,
// G, R. Rows are written from y = h - 1 down to 0, so pixel(x, 0) ends up as the top row. 0x4D42
// is "BM" as stored little-endian. Returns false when the file can't be opened, is written short,
// or fails to close.
inline bool WriteBmp24(const std::string& path, int w, int h,
                       const std::function<COLORREF(int x, int y)>& pixel) {
    const int stride = (w * 3 + 3) & ~3;
    BITMAPFILEHEADER fh{};
    BITMAPINFOHEADER ih{};
    fh.bfType = 0x4D42;
    fh.bfOffBits = sizeof fh + sizeof ih;
    fh.bfSize = fh.bfOffBits + stride * h;
    ih.biSize = sizeof ih;
    ih.biWidth = w;
    ih.biHeight = h; // bottom-up: the last row first
    ih.biPlanes = 1;
    ih.biBitCount = 24;
    std::string data(reinterpret_cast<const char*>(&fh), sizeof fh);
    data.append(reinterpret_cast<const char*>(&ih), sizeof ih);
    for (int y = h - 1; y >= 0; --y) {
        std::string row(stride, '\0');
        for (int x = 0; x < w; ++x) {
            const COLORREF c = pixel(x, y);
            row[x * 3] = static_cast<char>(GetBValue(c));
            row[x * 3 + 1] = static_cast<char>(GetGValue(c));
            row[x * 3 + 2] = static_cast<char>(GetRValue(c));
        }
        data += row;
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    return std::fclose(f) == 0 && ok;
}
