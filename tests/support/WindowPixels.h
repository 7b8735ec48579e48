// What a window shows on the screen, read back pixel by pixel: for checking
// that a faster drawing path leaves the same picture as a full repaint.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// The client area of a window as it stands on the screen (its children's
// pixels included), one 0x00RRGGBB value a pixel, row by row from the top.
struct WindowPixels {
    int width = 0, height = 0;
    std::vector<uint32_t> bits;

    uint32_t At(int x, int y) const { return bits[size_t(y) * size_t(width) + size_t(x)]; }
    // False when the window could not be read (the system gave no bitmap to
    // read it into): the picture then holds no pixels.
    bool Read() const { return bits.size() == size_t(width) * size_t(height); }

    static WindowPixels Of(HWND window) {
        WindowPixels p;
        RECT r{};
        GetClientRect(window, &r);
        p.width = r.right;
        p.height = r.bottom;
        if (p.width <= 0 || p.height <= 0)
            return p;
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = p.width;
        bi.bmiHeader.biHeight = -p.height; // top-down
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        bi.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        HDC screen = GetDCEx(window, nullptr, DCX_CACHE); // children not clipped
        HDC memory = screen ? CreateCompatibleDC(screen) : nullptr;
        HBITMAP dib =
            memory ? CreateDIBSection(memory, &bi, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
        if (dib && bits) {
            HGDIOBJ old = SelectObject(memory, dib);
            BitBlt(memory, 0, 0, p.width, p.height, screen, 0, 0, SRCCOPY);
            GdiFlush();
            const auto* px = static_cast<const uint32_t*>(bits);
            p.bits.assign(px, px + size_t(p.width) * size_t(p.height));
            for (uint32_t& v : p.bits)
                v &= 0xFFFFFFu;
            SelectObject(memory, old);
        }
        if (dib)
            DeleteObject(dib);
        if (memory)
            DeleteDC(memory);
        if (screen)
            ReleaseDC(window, screen);
        return p;
    }

    // The same window after the whole of it, children too, has been drawn
    // again from scratch.
    static WindowPixels Repainted(HWND window) {
        RedrawWindow(window, nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
        return Of(window);
    }

    // How many different colours the picture holds.
    size_t Colours() const {
        std::vector<uint32_t> seen = bits;
        std::sort(seen.begin(), seen.end());
        return size_t(std::unique(seen.begin(), seen.end()) - seen.begin());
    }

    // Where two pictures of one window differ: empty when they are the same;
    // else the first rows that differ with their columns, for a test's
    // message. A picture that could not be read differs from every other.
    std::string DifferencesFrom(const WindowPixels& o) const {
        if (!Read() || !o.Read())
            return "the window could not be read";
        if (width != o.width || height != o.height)
            return "sizes differ";
        std::string out;
        int rows = 0;
        for (int y = 0; y < height && rows < 6; ++y) {
            int first = -1, last = -1, count = 0;
            for (int x = 0; x < width; ++x)
                if (At(x, y) != o.At(x, y)) {
                    if (first < 0)
                        first = x;
                    last = x;
                    ++count;
                }
            if (count == 0)
                continue;
            ++rows;
            char line[120];
            wsprintfA(line, "row %d: %d pixels between x %d and %d (%06x, repainted %06x); ", y,
                      count, first, last, At(first, y), o.At(first, y));
            out += line;
        }
        return out;
    }
};

} // namespace testsupport
