// Common-control wrappers: track bar, page control with tab sheets, and the
// tool button.
#pragma once

#include "forms/Controls.h"

#include <vector>

namespace forms {

enum TTrackBarOrientation { trHorizontal, trVertical };

class TTrackBar : public TWinControl {
public:
    explicit TTrackBar(TComponent* AOwner);
    int Min() const { return min_; }
    int Max() const { return max_; }
    void SetMin(int v);
    void SetMax(int v);
    int Position() const;
    // Moves the thumb without raising OnChange.
    void SetPosition(int v);
    int Frequency() const { return frequency_; }
    void SetFrequency(int v);
    int LineSize() const { return lineSize_; }
    void SetLineSize(int v);
    int PageSize() const { return pageSize_; }
    void SetPageSize(int v);
    TTrackBarOrientation Orientation = trHorizontal;
    TNotifyEvent OnChange;

protected:
    void CreateParams(TCreateParams& p) override;
    void InitWnd() override;
    void Dispatch(TMessage& m) override;
    bool ClicksFromMouse() const override { return false; }

private:
    int min_ = 0, max_ = 10, position_ = 0, frequency_ = 1, lineSize_ = 1, pageSize_ = 2;
};

class TPageControl;

class TTabSheet : public TWinControl {
public:
    explicit TTabSheet(TComponent* AOwner);
    ~TTabSheet() override;
    TPageControl* PageControl() const { return pageControl_; }
    void SetPageControl(TPageControl* pc);
    int PageIndex() const;

protected:
    void TextChanged() override;

private:
    friend class TPageControl;
    TPageControl* pageControl_ = nullptr;
};

class TPageControl : public TWinControl {
public:
    explicit TPageControl(TComponent* AOwner);
    ~TPageControl() override;
    int PageCount() const { return static_cast<int>(pages_.size()); }
    TTabSheet* Pages(int i) const { return pages_.at(i); }
    TTabSheet* ActivePage() const { return active_; }
    void SetActivePage(TTabSheet* page);
    TNotifyEvent OnChange;

protected:
    friend class TTabSheet;
    void CreateParams(TCreateParams& p) override;
    void InitWnd() override;
    void Dispatch(TMessage& m) override;
    void Resized() override;
    bool ClicksFromMouse() const override { return false; }
    void SyncTabs();
    void LayoutPages();

private:
    std::vector<TTabSheet*> pages_;
    TTabSheet* active_ = nullptr;
};

// A tool-bar button (caption and hint); drawn flat by its parent.
class TToolButton : public TGraphicControl {
public:
    explicit TToolButton(TComponent* AOwner);
    void Paint(HDC dc) override;
};

} // namespace forms
