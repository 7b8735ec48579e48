// Whether the texts of windows fit their places: the size a caption takes in
// the window's own font, and the check of a window's child controls (system
// BUTTON and STATIC windows: a dialog's controls, a radio group's items).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace testsupport {

// Where the check-box or radio-button glyph ends and its text begins (the
// system's button draws a 13-pixel box at 96 dpi and leaves 4 pixels).
inline int GlyphSpace() {
    HDC dc = GetDC(nullptr);
    const int dpi = GetDeviceCaps(dc, LOGPIXELSX);
    ReleaseDC(nullptr, dc);
    return 12 * dpi / 96 + 1 + 4;
}

// The size a text takes in a font, as DrawText lays it out ("&" marks the
// accelerator and takes no room unless the flags say DT_NOPREFIX). A single
// line ends where its last character's ink ends: the blank the font leaves
// after that character (its C space) is not part of what must fit.
inline SIZE TextSize(HFONT font, const std::string& text, UINT flags, int wrapWidth = 0) {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    RECT r{0, 0, wrapWidth, 0};
    DrawTextA(dc, text.c_str(), -1, &r, flags | DT_CALCRECT);
    wchar_t wide[512];
    const int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide, 512) - 1;
    ABC abc{};
    if ((flags & DT_SINGLELINE) && n > 0 && GetCharABCWidthsW(dc, wide[n - 1], wide[n - 1], &abc) &&
        abc.abcC > 0)
        r.right -= abc.abcC;
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

// The font a window draws its text with: the one it was given.
inline HFONT WindowFont(HWND h) {
    HFONT f = reinterpret_cast<HFONT>(SendMessageA(h, WM_GETFONT, 0, 0));
    return f ? f : static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
}

// Room a push button's caption needs besides its text: the 3-D edge and the
// focus frame on both sides.
constexpr int ButtonTextMargin = 8;

inline std::string Span(long from, long to) {
    return std::to_string(from) + ".." + std::to_string(to);
}

// Every fault of the visible child windows of parent (named where in the
// messages): a child past the parent's client area, a caption wider than its
// window in the window's font, a caption covered by a sibling (a group box
// frames its siblings and covers none).
inline void CheckChildWindowTexts(HWND parent, const std::string& where,
                                  std::vector<std::string>& faults) {
    struct Child {
        HWND hwnd;
        RECT box;
        bool frame;
        std::string text;
        RECT textBox;
        bool captioned;
    };
    RECT client;
    GetClientRect(parent, &client);
    std::vector<Child> children;
    for (HWND h = GetWindow(parent, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
        if (!IsWindowVisible(h))
            continue;
        Child c{h, {}, false, {}, {}, false};
        GetWindowRect(h, &c.box);
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&c.box), 2);
        char cls[32] = {}, text[512] = {};
        GetClassNameA(h, cls, sizeof cls);
        GetWindowTextA(h, text, sizeof text);
        c.text = text;
        const LONG style = GetWindowLongA(h, GWL_STYLE);
        const long l = c.box.left, t = c.box.top, w = c.box.right - c.box.left;
        const std::string name = where + " \"" + c.text + "\"";
        if (c.box.left < 0 || c.box.top < 0 || c.box.right > client.right ||
            c.box.bottom > client.bottom)
            faults.push_back(name + " (" + Span(c.box.left, c.box.right) + ", " +
                             Span(c.box.top, c.box.bottom) + ") reaches past the client area " +
                             std::to_string(client.right) + "x" + std::to_string(client.bottom));
        long needed = 0;
        if (lstrcmpiA(cls, "Button") == 0 && !c.text.empty()) {
            const LONG type = style & BS_TYPEMASK;
            const long tw = TextSize(WindowFont(h), c.text, DT_SINGLELINE).cx;
            c.captioned = true;
            if (type == BS_GROUPBOX) {
                c.frame = true;
                needed = tw + 16;
                c.textBox = RECT{l + 8, t, l + 8 + tw, t + 1};
            } else if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON) {
                needed = tw + ButtonTextMargin;
                c.textBox = RECT{l + (w - tw) / 2, t, l + (w + tw) / 2, c.box.bottom};
            } else {
                needed = GlyphSpace() + tw;
                c.textBox = RECT{l + GlyphSpace(), t, l + needed, c.box.bottom};
            }
        } else if (lstrcmpiA(cls, "Static") == 0 && !c.text.empty() &&
                   (style & SS_TYPEMASK) <= SS_RIGHT) {
            const long tw = TextSize(WindowFont(h), c.text, DT_SINGLELINE).cx;
            c.captioned = true;
            needed = tw;
            c.textBox = (style & SS_TYPEMASK) == SS_RIGHT ? RECT{c.box.right - tw, t, c.box.right,
                                                                 c.box.bottom}
                        : (style & SS_TYPEMASK) == SS_CENTER
                            ? RECT{l + (w - tw) / 2, t, l + (w + tw) / 2, c.box.bottom}
                            : RECT{l, t, l + tw, c.box.bottom};
        }
        if (c.captioned && needed > w)
            faults.push_back(name + " needs " + std::to_string(needed) + " pixels, it has " +
                             std::to_string(w));
        children.push_back(c);
    }
    for (const Child& c : children)
        for (const Child& other : children) {
            RECT cut;
            if (c.captioned && &other != &c && !other.frame &&
                IntersectRect(&cut, &c.textBox, &other.box)) {
                char text[512] = {};
                GetWindowTextA(other.hwnd, text, sizeof text);
                faults.push_back(where + " \"" + c.text + "\" (" +
                                 Span(c.textBox.left, c.textBox.right) + ") is covered by \"" +
                                 text + "\" (" + Span(other.box.left, other.box.right) + ")");
            }
        }
}

} // namespace testsupport
