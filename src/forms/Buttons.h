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

} // namespace forms
