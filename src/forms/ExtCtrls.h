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

} // namespace forms
