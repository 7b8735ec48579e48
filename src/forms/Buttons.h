// The button with a glyph.
#pragma once

#include "forms/StdCtrls.h"

namespace forms {

// A push button that draws a glyph beside its caption. The glyph bitmap holds
// NumGlyphs pictures side by side (normal, disabled, ...); the colour of its
// bottom-left pixel is transparent.
class TBitBtn : public TButton {
public:
    explicit TBitBtn(TComponent* AOwner);
    TBitmap* Glyph() { return &glyph_; }
    int NumGlyphs() const { return numGlyphs_; }
    void SetNumGlyphs(int n);
    int Spacing = 4;

protected:
    void CreateParams(TCreateParams& p) override;
    void Dispatch(TMessage& m) override;
    void DrawItem(const DRAWITEMSTRUCT& dis);

private:
    TBitmap glyph_;
    int numGlyphs_ = 1;
};

enum TButtonState { bsUp, bsDisabled, bsDown, bsExclusive };

// A windowless button with a glyph (NumGlyphs pictures side by side: normal,
// disabled, pressed, held down; bottom-left colour transparent). While the
// left button is held over it, it shows pressed (State() == bsDown); a
// release over it clicks. MouseDown, MouseUp and Paint may be overridden
// (auto-repeat buttons: start a timer in MouseDown, click while State() is
// bsDown and MouseCapture() holds, stop in MouseUp).
class TSpeedButton : public TGraphicControl {
public:
    explicit TSpeedButton(TComponent* AOwner);
    TBitmap* Glyph() { return &glyph_; }
    int NumGlyphs() const { return numGlyphs_; }
    void SetNumGlyphs(int n);
    bool Flat() const { return flat_; }
    void SetFlat(bool v);
    int Spacing = 4;
    TButtonState State() const { return state_; }

    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void Paint(HDC dc) override;

protected:
    void MouseCaptureLost() override;
    // Clicks come from MouseUp.
    bool ClicksFromMouse() const override { return false; }
    void SetState(TButtonState s);

private:
    TBitmap glyph_;
    int numGlyphs_ = 1;
    bool flat_ = false;
    bool tracking_ = false;
    TButtonState state_ = bsUp;
};

// Draws a glyph picture (entry index of numGlyphs) and a caption centred in
// r, moved by (offset, offset).
void DrawGlyphCaption(HDC dc, const RECT& r, const TBitmap& glyph, int numGlyphs, int index,
                      const std::string& text, const TFont& font, bool disabled, int offset,
                      int spacing);

} // namespace forms
