/*
 * Wraps four common controls: a trackbar, a tab control with its tab sheets, a text tool button
 * and an AVI player. Setters store the value in a member and also forward it to the window when
 * the handle exists, and InitWnd replays the stored values once the window is created.
 * TPageControl and TTabSheet share pages_ and active_: a sheet adds or removes itself, and
 * SyncTabs then rebuilds the tabs and the page bounds. TAnimate checks the AVI header itself
 * before the control opens the clip, and keeps the frame count that Play and Seek check against.
 */
#include "forms/ComCtrls.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace forms {

TTrackBar::TTrackBar(TComponent* AOwner) : TWinControl(AOwner) {
    TabStop = true;
    width_ = 150;
    height_ = 45;
}

void TTrackBar::CreateParams(TCreateParams& p) {
    TWinControl::CreateParams(p);
    // SystemClass marks the window as the common control class, not a class the library registers.
    p.WinClassName = TRACKBAR_CLASSA;
    p.SystemClass = true;
    p.ExStyle = 0;
    p.Style = (p.Style & ~WS_CLIPCHILDREN) | TBS_AUTOTICKS |
              (Orientation == trVertical ? TBS_VERT | TBS_RIGHT : TBS_HORZ | TBS_BOTTOM);
}

void TTrackBar::InitWnd() {
    TWinControl::InitWnd();
    // The range is set before the position, so the position is not clamped to the default range.
    // Only the final TBM_SETPOS redraws.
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
    // std::max keeps clamp's lower bound from exceeding its upper one. For example, with min 10
    // and max 5, setting 7 gives 10.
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
        // OnChange fires only when the reflected scroll actually moved the thumb, and position_ is
        // updated so the next scroll compares against it.
        if (pos != position_) {
            position_ = pos;
            if (OnChange)
                OnChange(this);
        }
        // Scroll notifications are consumed here and not passed to the base class.
        return;
    }
    TWinControl::Dispatch(m);
}

// ---------------------------------------------------------------------------

TTabSheet::TTabSheet(TComponent* AOwner) : TWinControl(AOwner) {}

TTabSheet::~TTabSheet() {
    // Detaching takes the sheet out of its page control's list before it is destroyed.
    SetPageControl(nullptr);
}

void TTabSheet::SetPageControl(TPageControl* pc) {
    if (pc == pageControl_)
        return;
    if (pageControl_) {
        auto& v = pageControl_->pages_;
        // The sheet is removed from the old control's list, and the old control's tabs are then
        // rebuilt.
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
        if (pageControl_->active_ == this)
            pageControl_->active_ = v.empty() ? nullptr : v.front();
        pageControl_->SyncTabs();
    }
    pageControl_ = pc;
    if (pc) {
        pc->pages_.push_back(this);
        // A sheet joining a control with no active page becomes the active, visible page. Any
        // later sheet starts hidden.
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
    // Returns the sheet's position in pages_, which matches its tab index after SyncTabs. A
    // detached sheet gives -1.
    return static_cast<int>(std::find(v.begin(), v.end(), this) - v.begin());
}

void TTabSheet::TextChanged() {
    // A changed caption rebuilds all the tabs so the new text shows.
    if (pageControl_)
        pageControl_->SyncTabs();
}

TPageControl::TPageControl(TComponent* AOwner) : TWinControl(AOwner) {
    TabStop = true;
    width_ = 289;
    height_ = 193;
}

TPageControl::~TPageControl() {
    // Clearing the back pointers stops sheets that outlive this control from touching its pages_
    // later.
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
    // The tabs are rebuilt from scratch in pages_ order, so tab i always stands for pages_[i].
    SendMessageA(handle_, TCM_DELETEALLITEMS, 0, 0);
    for (size_t i = 0; i < pages_.size(); ++i) {
        std::string text = pages_[i]->Caption();
        TCITEMA item{};
        item.mask = TCIF_TEXT;
        // text stays alive until TCM_INSERTITEMA has returned, which the pointer requires.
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
    // With FALSE, TCM_ADJUSTRECT turns the client rect into the display area below the tabs, and
    // every sheet gets that same area.
    SendMessageA(handle_, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&r));
    for (TTabSheet* p : pages_)
        p->SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

void TPageControl::Resized() {
    TWinControl::Resized();
    LayoutPages();
}

void TPageControl::SetActivePage(TTabSheet* page) {
    // A page from another control is ignored. Passing null hides every sheet and leaves no page
    // active.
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
            // The index is checked against pages_. OnChange fires only for a user's tab pick, not
            // for SetActivePage calls.
            if (i >= 0 && i < PageCount()) {
                SetActivePage(pages_[i]);
                if (OnChange)
                    OnChange(this);
            }
        }
        // All other notifications are consumed without reaching the base class.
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
    // The caption is centred in one line and no frame is drawn.
    DrawTextA(dc, caption_.c_str(), -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    SelectObject(dc, old);
}

// ---------------------------------------------------------------------------
// TAnimate

namespace {

struct AviFacts {
    int frames = 0, width = 0, height = 0;
};

uint32_t Le32(const unsigned char* p) {
    // Reads four bytes as little-endian. The top byte is cast to unsigned first so the 24-bit
    // shift cannot overflow an int.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Reads the main header of an AVI file ("RIFF" "AVI " "LIST" "hdrl" "avih");
// false when the file is not one.
bool ReadAviFacts(const std::string& path, AviFacts& facts) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    // The buffer starts zeroed, so fields past a short read are 0 and fail the check for positive
    // values at the end.
    unsigned char h[88] = {};
    size_t n = std::fread(h, 1, sizeof h, f);
    std::fclose(f);
    if (n < 64 || std::memcmp(h, "RIFF", 4) != 0 || std::memcmp(h + 8, "AVI ", 4) != 0 ||
        std::memcmp(h + 12, "LIST", 4) != 0 || std::memcmp(h + 20, "hdrl", 4) != 0 ||
        std::memcmp(h + 24, "avih", 4) != 0 || Le32(h + 28) < 40)
        return false;
    const unsigned char* avih = h + 32;
    // In the main AVI header, the total frame count is at offset 16, the width at 32 and the
    // height at 36.
    facts.frames = static_cast<int>(Le32(avih + 16));
    facts.width = static_cast<int>(Le32(avih + 32));
    facts.height = static_cast<int>(Le32(avih + 36));
    return facts.frames > 0 && facts.width > 0 && facts.height > 0;
}

} // namespace

TAnimate::TAnimate(TComponent* AOwner) : TWinControl(AOwner) {
    width_ = 100;
    height_ = 80;
}

void TAnimate::CreateParams(TCreateParams& p) {
    TWinControl::CreateParams(p);
    p.WinClassName = ANIMATE_CLASSA;
    p.SystemClass = true;
    p.ExStyle = 0;
    p.Style = (p.Style & ~WS_CLIPCHILDREN) | (center_ ? ACS_CENTER : 0) |
              (transparent_ ? ACS_TRANSPARENT : 0);
}

void TAnimate::InitWnd() {
    TWinControl::InitWnd();
    if (!fileName_.empty())
        OpenClip();
}

void TAnimate::OpenClip() {
    AviFacts facts;
    bool ok = ReadAviFacts(fileName_, facts);
    if (ok && handle_)
        ok = SendMessageA(handle_, ACM_OPENA, 0, reinterpret_cast<LPARAM>(fileName_.c_str())) != 0;
    if (!ok) {
        // ACM_OPENA with a null name closes any open clip. The stored facts are reset before
        // throwing, so CheckFrames then rejects Play and Seek.
        if (handle_)
            SendMessageA(handle_, ACM_OPENA, 0, 0);
        frameCount_ = frameWidth_ = frameHeight_ = 0;
        throw Exception("Cannot open AVI \"" + fileName_ + "\"");
    }
    frameCount_ = facts.frames;
    frameWidth_ = facts.width;
    frameHeight_ = facts.height;
    // A control that is not centred is resized to the frame size of the clip.
    if (!center_)
        SetBounds(left_, top_, frameWidth_, frameHeight_);
}

void TAnimate::SetFileName(const std::string& name) {
    fileName_ = name;
    // An empty name closes the clip instead of throwing.
    if (name.empty()) {
        if (handle_)
            SendMessageA(handle_, ACM_OPENA, 0, 0);
        frameCount_ = frameWidth_ = frameHeight_ = 0;
        return;
    }
    // Without a handle, the name is only stored, and InitWnd opens the clip once the window
    // exists.
    if (handle_)
        OpenClip();
}

void TAnimate::SetCenter(bool v) {
    if (v != center_) {
        // ACS_CENTER is a creation style, so the window must be recreated for a change to take
        // effect.
        center_ = v;
        if (handle_)
            RecreateWnd();
    }
}

void TAnimate::SetTransparent(bool v) {
    if (v != transparent_) {
        transparent_ = v;
        if (handle_)
            RecreateWnd();
    }
}

void TAnimate::CheckFrames(int from, int to) const {
    if (!handle_ || frameCount_ == 0)
        throw Exception("No AVI clip is open");
    // Frames are numbered from 1 and the range is inclusive. For example, with 10 frames, (1, 10)
    // passes and (0, 5) or (3, 11) throw.
    if (from < 1 || to < from || to > frameCount_)
        throw Exception("Frame out of range (" + std::to_string(from) + " to " +
                        std::to_string(to) + " of " + std::to_string(frameCount_) + ")");
}

void TAnimate::Play(int FromFrame, int ToFrame, int Count) {
    CheckFrames(FromFrame, ToFrame);
    // The control counts frames from 0, with the first frame in the low word and the last in the
    // high word. A Count of 0 or less becomes -1, which repeats indefinitely.
    SendMessageA(handle_, ACM_PLAY, static_cast<WPARAM>(Count > 0 ? Count : -1),
                 MAKELPARAM(FromFrame - 1, ToFrame - 1));
}

void TAnimate::Seek(int Frame) {
    CheckFrames(Frame, Frame);
    // Seeking plays the single frame once.
    SendMessageA(handle_, ACM_PLAY, 1, MAKELPARAM(Frame - 1, Frame - 1));
}

void TAnimate::Stop() {
    // Unlike Play and Seek, Stop does nothing when there is no window instead of throwing.
    if (handle_)
        SendMessageA(handle_, ACM_STOP, 0, 0);
}

} // namespace forms
