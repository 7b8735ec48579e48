#include "forms/ComCtrls.h"

#include <commctrl.h>

#include <algorithm>

namespace forms {

TTrackBar::TTrackBar(TComponent* AOwner) : TWinControl(AOwner) {
    TabStop = true;
    width_ = 150;
    height_ = 45;
}

void TTrackBar::CreateParams(TCreateParams& p) {
    TWinControl::CreateParams(p);
    p.WinClassName = TRACKBAR_CLASSA;
    p.SystemClass = true;
    p.ExStyle = 0;
    p.Style = (p.Style & ~WS_CLIPCHILDREN) | TBS_AUTOTICKS |
              (Orientation == trVertical ? TBS_VERT | TBS_RIGHT : TBS_HORZ | TBS_BOTTOM);
}

void TTrackBar::InitWnd() {
    TWinControl::InitWnd();
    SendMessageA(handle_, TBM_SETRANGEMIN, FALSE, min_);
    SendMessageA(handle_, TBM_SETRANGEMAX, FALSE, max_);
    SendMessageA(handle_, TBM_SETTICFREQ, static_cast<WPARAM>(frequency_), 0);
    SendMessageA(handle_, TBM_SETLINESIZE, 0, lineSize_);
    SendMessageA(handle_, TBM_SETPAGESIZE, 0, pageSize_);
    SendMessageA(handle_, TBM_SETPOS, TRUE, position_);
}

void TTrackBar::SetMin(int v) {
    min_ = v;
    if (handle_)
        SendMessageA(handle_, TBM_SETRANGEMIN, TRUE, v);
}

void TTrackBar::SetMax(int v) {
    max_ = v;
    if (handle_)
        SendMessageA(handle_, TBM_SETRANGEMAX, TRUE, v);
}

int TTrackBar::Position() const {
    if (handle_)
        return static_cast<int>(SendMessageA(handle_, TBM_GETPOS, 0, 0));
    return position_;
}

void TTrackBar::SetPosition(int v) {
    position_ = std::clamp(v, min_, std::max(min_, max_));
    if (handle_)
        SendMessageA(handle_, TBM_SETPOS, TRUE, position_);
}

void TTrackBar::SetFrequency(int v) {
    frequency_ = v;
    if (handle_)
        SendMessageA(handle_, TBM_SETTICFREQ, static_cast<WPARAM>(v), 0);
}

void TTrackBar::SetLineSize(int v) {
    lineSize_ = v;
    if (handle_)
        SendMessageA(handle_, TBM_SETLINESIZE, 0, v);
}

void TTrackBar::SetPageSize(int v) {
    pageSize_ = v;
    if (handle_)
        SendMessageA(handle_, TBM_SETPAGESIZE, 0, v);
}

void TTrackBar::Dispatch(TMessage& m) {
    if (m.Msg == CN_HSCROLL || m.Msg == CN_VSCROLL) {
        int pos = Position();
        if (pos != position_) {
            position_ = pos;
            if (OnChange)
                OnChange(this);
        }
        return;
    }
    TWinControl::Dispatch(m);
}

// ---------------------------------------------------------------------------

TTabSheet::TTabSheet(TComponent* AOwner) : TWinControl(AOwner) {}

TTabSheet::~TTabSheet() {
    SetPageControl(nullptr);
}

void TTabSheet::SetPageControl(TPageControl* pc) {
    if (pc == pageControl_)
        return;
    if (pageControl_) {
        auto& v = pageControl_->pages_;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
        if (pageControl_->active_ == this)
            pageControl_->active_ = v.empty() ? nullptr : v.front();
        pageControl_->SyncTabs();
    }
    pageControl_ = pc;
    if (pc) {
        pc->pages_.push_back(this);
        SetVisible(pc->active_ == nullptr);
        if (!pc->active_)
            pc->active_ = this;
        SetParent(pc);
        pc->SyncTabs();
    } else if (!destroying_) {
        SetParent(nullptr);
    }
}

int TTabSheet::PageIndex() const {
    if (!pageControl_)
        return -1;
    auto& v = pageControl_->pages_;
    return static_cast<int>(std::find(v.begin(), v.end(), this) - v.begin());
}

void TTabSheet::TextChanged() {
    if (pageControl_)
        pageControl_->SyncTabs();
}

TPageControl::TPageControl(TComponent* AOwner) : TWinControl(AOwner) {
    TabStop = true;
    width_ = 289;
    height_ = 193;
}

TPageControl::~TPageControl() {
    for (TTabSheet* p : pages_)
        p->pageControl_ = nullptr;
}

void TPageControl::CreateParams(TCreateParams& p) {
    TWinControl::CreateParams(p);
    p.WinClassName = WC_TABCONTROLA;
    p.SystemClass = true;
}

void TPageControl::InitWnd() {
    TWinControl::InitWnd();
    SyncTabs();
}

void TPageControl::SyncTabs() {
    if (!handle_)
        return;
    SendMessageA(handle_, TCM_DELETEALLITEMS, 0, 0);
    for (size_t i = 0; i < pages_.size(); ++i) {
        std::string text = pages_[i]->Caption();
        TCITEMA item{};
        item.mask = TCIF_TEXT;
        item.pszText = text.data();
        SendMessageA(handle_, TCM_INSERTITEMA, i, reinterpret_cast<LPARAM>(&item));
    }
    auto it = std::find(pages_.begin(), pages_.end(), active_);
    if (it != pages_.end())
        SendMessageA(handle_, TCM_SETCURSEL, static_cast<WPARAM>(it - pages_.begin()), 0);
    LayoutPages();
}

void TPageControl::LayoutPages() {
    if (!handle_)
        return;
    RECT r = ClientRect();
    SendMessageA(handle_, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&r));
    for (TTabSheet* p : pages_)
        p->SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

void TPageControl::Resized() {
    TWinControl::Resized();
    LayoutPages();
}

void TPageControl::SetActivePage(TTabSheet* page) {
    if (page && page->PageControl() != this)
        return;
    active_ = page;
    for (TTabSheet* p : pages_)
        p->SetVisible(p == page);
    if (handle_ && page)
        SendMessageA(handle_, TCM_SETCURSEL, static_cast<WPARAM>(page->PageIndex()), 0);
}

void TPageControl::Dispatch(TMessage& m) {
    if (m.Msg == CN_NOTIFY) {
        auto* hdr = reinterpret_cast<NMHDR*>(m.LParam);
        if (hdr->code == TCN_SELCHANGE) {
            int i = static_cast<int>(SendMessageA(handle_, TCM_GETCURSEL, 0, 0));
            if (i >= 0 && i < PageCount()) {
                SetActivePage(pages_[i]);
                if (OnChange)
                    OnChange(this);
            }
        }
        return;
    }
    TWinControl::Dispatch(m);
}

TToolButton::TToolButton(TComponent* AOwner) : TGraphicControl(AOwner) {
    width_ = 23;
    height_ = 22;
}

void TToolButton::Paint(HDC dc) {
    RECT r = ClientRect();
    HGDIOBJ old = SelectObject(dc, font_.Handle());
    SetTextColor(dc, ColorToRGB(enabled_ ? font_.Color() : clGrayText));
    DrawTextA(dc, caption_.c_str(), -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    SelectObject(dc, old);
}

} // namespace forms
