/*
 * Paints and drives two glyph buttons. TBitBtn is an owner-drawn window button that paints when
 * its draw-item notification arrives. TSpeedButton is windowless: it tracks the mouse itself to
 * set its state and paints in Paint. Both pick a picture from the glyph strip according to their
 * state and pass it to DrawGlyphCaption, which centres the glyph and caption together.
 */
#include "forms/Buttons.h"

#include <algorithm>

namespace forms {

void DrawGlyphCaption(HDC dc, const RECT& r, const TBitmap& glyph, int numGlyphs, int index,
                      const std::string& text, const TFont& font, bool disabled, int offset,
                      int spacing) {
    // The strip is split evenly, so a 64-pixel bitmap with 4 glyphs gives 16-pixel pictures. An
    // empty glyph gives width 0, which suppresses both the glyph and the spacing.
    int gw = glyph.Empty() ? 0 : glyph.Width() / numGlyphs;
    int gh = glyph.Empty() ? 0 : glyph.Height();
    HGDIOBJ oldFont = SelectObject(dc, font.Handle());
    RECT tr{0, 0, 0, 0};
    if (!text.empty())
        DrawTextA(dc, text.c_str(), -1, &tr, DT_CALCRECT | DT_SINGLELINE);
    int tw = tr.right, th = tr.bottom;
    // Spacing counts only when there is both a glyph and text. For example, gw 16, tw 40 and
    // spacing 4 give a total of 60, so in a rect from 0 to 100 the glyph starts at x 20.
    int total = gw + (gw && tw ? spacing : 0) + tw;
    int x = (r.left + r.right - total) / 2 + offset;
    int cy = (r.top + r.bottom) / 2 + offset;
    if (gw) {
        // The source x is index * gw, which selects that picture in the strip, and the bottom-left
        // pixel colour is drawn as transparent.
        DrawTransparent(dc, x, cy - gh / 2, glyph, index * gw, 0, gw, gh, glyph.BottomLeftColor());
        x += gw + (tw ? spacing : 0);
    }
    if (tw) {
        RECT t{x, cy - th / 2, x + tw, cy - th / 2 + th};
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, ColorToRGB(disabled ? clGrayText : font.Color()));
        DrawTextA(dc, text.c_str(), -1, &t, DT_SINGLELINE);
    }
    SelectObject(dc, oldFont);
}

TBitBtn::TBitBtn(TComponent* AOwner) : TButton(AOwner) {
    glyph_.OnChange = [this](TObject*) { Invalidate(); };
}

void TBitBtn::SetNumGlyphs(int n) {
    numGlyphs_ = std::clamp(n, 1, 4);
    Invalidate();
}

void TBitBtn::CreateParams(TCreateParams& p) {
    TButton::CreateParams(p);
    // Replacing the push-button styles with BS_OWNERDRAW makes the system ask the control to paint
    // itself, which arrives here as CN_DRAWITEM.
    p.Style = (p.Style & ~(BS_DEFPUSHBUTTON | BS_PUSHBUTTON)) | BS_OWNERDRAW;
}

void TBitBtn::Dispatch(TMessage& m) {
    if (m.Msg == CN_DRAWITEM) {
        DrawItem(*reinterpret_cast<DRAWITEMSTRUCT*>(m.LParam));
        // TRUE reports the item as drawn and keeps the message from the base class.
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
    // A default or focused button gets a one-pixel black frame, and the face is drawn one pixel
    // inside it.
    if (default_ || focused) {
        FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        InflateRect(&r, -1, -1);
    }
    DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | (pushed ? DFCS_PUSHED : 0));
    int index = disabled && numGlyphs_ >= 2 ? 1 : 0;
    // A pushed button's content is shifted one pixel right and down.
    DrawGlyphCaption(dc, r, glyph_, numGlyphs_, index, GetText(), font_, disabled, pushed ? 1 : 0,
                     Spacing);
    if (focused) {
        RECT f = r;
        InflateRect(&f, -3, -3);
        DrawFocusRect(dc, &f);
    }
}

// ---------------------------------------------------------------------------
// TSpeedButton

TSpeedButton::TSpeedButton(TComponent* AOwner) : TGraphicControl(AOwner) {
    width_ = 23;
    height_ = 22;
    glyph_.OnChange = [this](TObject*) { Invalidate(); };
}

void TSpeedButton::SetNumGlyphs(int n) {
    numGlyphs_ = std::clamp(n, 1, 4);
    Invalidate();
}

void TSpeedButton::SetFlat(bool v) {
    if (v != flat_) {
        flat_ = v;
        Invalidate();
    }
}

void TSpeedButton::SetState(TButtonState s) {
    // Unchanged states cause no repaint.
    if (s != state_) {
        state_ = s;
        // Straight away: an auto-repeating caller shows the change while
        // the button is held.
        Repaint();
    }
}

void TSpeedButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (Button == mbLeft && Enabled()) {
        tracking_ = true;
        // Only a left press on an enabled button starts tracking, so other buttons never press it.
        SetState(bsDown);
    }
    TGraphicControl::MouseDown(Button, Shift, X, Y);
}

void TSpeedButton::MouseMove(TShiftState Shift, int X, int Y) {
    if (tracking_) {
        // X and Y are client coordinates. Dragging out of the button shows it up, and dragging
        // back in shows it down again.
        bool inside = X >= 0 && Y >= 0 && X < width_ && Y < height_;
        SetState(inside ? bsDown : bsUp);
    }
    TGraphicControl::MouseMove(Shift, X, Y);
}

void TSpeedButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TGraphicControl::MouseUp(Button, Shift, X, Y);
    if (Button == mbLeft && tracking_) {
        tracking_ = false;
        // The state is back to bsUp before Click runs, so the handler sees a released button.
        SetState(bsUp);
        // Every release over the button clicks, the second one of a double
        // click too (quick clicks on an arrow all count).
        if (X >= 0 && Y >= 0 && X < width_ && Y < height_)
            Click();
    }
}

void TSpeedButton::MouseCaptureLost() {
    // Losing capture ends tracking without a click.
    tracking_ = false;
    SetState(bsUp);
}

void TSpeedButton::Paint(HDC dc) {
    RECT r = ClientRect();
    bool down = state_ == bsDown || state_ == bsExclusive;
    bool disabled = !Enabled();
    if (flat_) {
        // The flat style fills the face with a temporary brush and shows a sunken edge only while
        // the button is down.
        HBRUSH face = CreateSolidBrush(ColorToRGB(clBtnFace));
        ::FillRect(dc, &r, face);
        DeleteObject(face);
        if (down)
            DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
    } else {
        DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | (down ? DFCS_PUSHED : 0));
    }
    int index = 0;
    // Glyph 1 is used for disabled, 2 for down and 3 for bsExclusive, each only if the strip has
    // that many pictures. For example, with 3 glyphs bsExclusive uses 2, and with 1 glyph every
    // state uses 0.
    if (disabled && numGlyphs_ >= 2)
        index = 1;
    else if (down && numGlyphs_ >= 3)
        index = state_ == bsExclusive && numGlyphs_ >= 4 ? 3 : 2;
    DrawGlyphCaption(dc, r, glyph_, numGlyphs_, index, GetText(), font_, disabled, down ? 1 : 0,
                     Spacing);
}

} // namespace forms
