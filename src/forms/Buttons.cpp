#include "forms/Buttons.h"

#include <algorithm>

namespace forms {

TBitBtn::TBitBtn(TComponent* AOwner) : TButton(AOwner) {
    glyph_.OnChange = [this](TObject*) { Invalidate(); };
}

void TBitBtn::SetNumGlyphs(int n) {
    numGlyphs_ = std::clamp(n, 1, 4);
    Invalidate();
}

void TBitBtn::CreateParams(TCreateParams& p) {
    TButton::CreateParams(p);
    p.Style = (p.Style & ~(BS_DEFPUSHBUTTON | BS_PUSHBUTTON)) | BS_OWNERDRAW;
}

void TBitBtn::Dispatch(TMessage& m) {
    if (m.Msg == CN_DRAWITEM) {
        DrawItem(*reinterpret_cast<DRAWITEMSTRUCT*>(m.LParam));
        m.Result = TRUE;
        return;
    }
    if (m.Msg == WM_LBUTTONDBLCLK) {
        // Owner-drawn buttons report double clicks; treat as a second press.
        m.Msg = WM_LBUTTONDOWN;
    }
    TButton::Dispatch(m);
}

void TBitBtn::DrawItem(const DRAWITEMSTRUCT& dis) {
    HDC dc = dis.hDC;
    RECT r = dis.rcItem;
    bool pushed = (dis.itemState & ODS_SELECTED) != 0;
    bool focused = (dis.itemState & ODS_FOCUS) != 0;
    bool disabled = (dis.itemState & ODS_DISABLED) != 0;
    if (default_ || focused) {
        FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        InflateRect(&r, -1, -1);
    }
    DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | (pushed ? DFCS_PUSHED : 0));
    int offset = pushed ? 1 : 0;

    int gw = glyph_.Empty() ? 0 : glyph_.Width() / numGlyphs_;
    int gh = glyph_.Empty() ? 0 : glyph_.Height();
    std::string text = GetText();
    HGDIOBJ oldFont = SelectObject(dc, font_.Handle());
    RECT tr{0, 0, 0, 0};
    if (!text.empty())
        DrawTextA(dc, text.c_str(), -1, &tr, DT_CALCRECT | DT_SINGLELINE);
    int tw = tr.right, th = tr.bottom;
    int total = gw + (gw && tw ? Spacing : 0) + tw;
    int x = (r.left + r.right - total) / 2 + offset;
    int cy = (r.top + r.bottom) / 2 + offset;
    if (gw) {
        int index = disabled && numGlyphs_ >= 2 ? 1 : 0;
        DrawTransparent(dc, x, cy - gh / 2, glyph_, index * gw, 0, gw, gh,
                        glyph_.BottomLeftColor());
        x += gw + (tw ? Spacing : 0);
    }
    if (tw) {
        RECT t{x, cy - th / 2, x + tw, cy - th / 2 + th};
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, ColorToRGB(disabled ? clGrayText : font_.Color()));
        DrawTextA(dc, text.c_str(), -1, &t, DT_SINGLELINE);
    }
    SelectObject(dc, oldFont);
    if (focused) {
        RECT f = r;
        InflateRect(&f, -3, -3);
        DrawFocusRect(dc, &f);
    }
}

} // namespace forms
