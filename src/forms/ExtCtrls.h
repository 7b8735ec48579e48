// Panels, radio groups, timers and the gauge.
#pragma once

#include "forms/Controls.h"
#include "forms/StdCtrls.h"

#include <vector>

namespace forms {

enum TBevelCut { bvNone, bvLowered, bvRaised };

class TPanel : public TCustomControl {
public:
    explicit TPanel(TComponent* AOwner);
    TBevelCut BevelOuter() const { return bevelOuter_; }
    void SetBevelOuter(TBevelCut b);
    TBevelCut BevelInner() const { return bevelInner_; }
    void SetBevelInner(TBevelCut b);
    TAlignment Alignment = taCenter;

protected:
    void PaintFace(HDC dc) override;
    void TextChanged() override { Invalidate(); }

private:
    TBevelCut bevelOuter_ = bvRaised;
    TBevelCut bevelInner_ = bvNone;
};

// A group of radio buttons made from Items; ItemIndex is the checked one.
class TRadioGroup : public TGroupBox {
public:
    explicit TRadioGroup(TComponent* AOwner);
    TStringList* Items() { return &items_; }
    int ItemIndex() const { return itemIndex_; }
    void SetItemIndex(int i);
    int Columns = 1;

protected:
    void InitWnd() override;
    void Dispatch(TMessage& m) override;
    void Resized() override;
    void EnabledChanged() override;
    void FontChanged() override;
    bool ClicksFromMouse() const override { return false; }
    void RebuildButtons();
    void LayoutButtons();

private:
    TStringList items_;
    int itemIndex_ = -1;
    std::vector<HWND> buttons_;
};

// A window timer: OnTimer every Interval milliseconds while Enabled.
class TTimer : public TComponent {
public:
    explicit TTimer(TComponent* AOwner);
    ~TTimer() override;
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool e);
    unsigned Interval() const { return interval_; }
    void SetInterval(unsigned ms);
    TNotifyEvent OnTimer;

private:
    void Update();
    static LRESULT CALLBACK WndProc(HWND h, UINT msg, WPARAM w, LPARAM l);
    HWND window_ = nullptr;
    bool enabled_ = true;
    unsigned interval_ = 1000;
};

enum TGaugeKind { gkHorizontalBar };

// A progress bar drawn by its parent.
class TGauge : public TGraphicControl {
public:
    explicit TGauge(TComponent* AOwner);
    int MinValue = 0;
    int MaxValue = 100;
    int Progress() const { return progress_; }
    void SetProgress(int p);
    int PercentDone() const;
    bool ShowText = true;
    bool Border = true;
    TColor ForeColor = clBlack;
    TColor BackColor = clWhite;
    void Paint(HDC dc) override;

private:
    int progress_ = 0;
};

// A picture painted by its parent. AutoSize takes the picture's size as soon
// as it is loaded or assigned; Stretch scales it to the control's bounds
// (otherwise it shows at its own size from the top-left corner).
class TImage : public TGraphicControl {
public:
    explicit TImage(TComponent* AOwner);
    TPicture* Picture() { return &picture_; }
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool v);
    bool Stretch() const { return stretch_; }
    void SetStretch(bool v);
    void Paint(HDC dc) override;

private:
    void PictureChanged();
    TPicture picture_;
    bool autoSize_ = false;
    bool stretch_ = false;
};

enum TShapeType { stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle };

// An outline drawn with Pen and filled with Brush. The pen's whole width lies
// inside the bounds.
class TShape : public TGraphicControl {
public:
    explicit TShape(TComponent* AOwner);
    TPen* Pen() { return &pen_; }
    TBrush* Brush() { return &brush_; }
    TShapeType Shape() const { return shape_; }
    void SetShape(TShapeType s);
    void Paint(HDC dc) override;

private:
    TPen pen_;
    TBrush brush_;
    TShapeType shape_ = stRectangle;
};

enum TBevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };
enum TBevelStyle { bsLowered, bsRaised };

// A 3-D box, frame or line in the button shadow and highlight colours.
class TBevel : public TGraphicControl {
public:
    explicit TBevel(TComponent* AOwner);
    TBevelShape Shape() const { return shape_; }
    void SetShape(TBevelShape s);
    TBevelStyle Style() const { return style_; }
    void SetStyle(TBevelStyle s);
    void Paint(HDC dc) override;

private:
    TBevelShape shape_ = bsBox;
    TBevelStyle style_ = bsLowered;
};

// A surface that the program paints in OnPaint, through Canvas().
class TPaintBox : public TGraphicControl {
public:
    explicit TPaintBox(TComponent* AOwner);
    TNotifyEvent OnPaint;
    void Paint(HDC dc) override;
};

} // namespace forms
