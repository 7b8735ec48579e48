/*
 * Implements the extra controls: panel, radio group, timer, gauge, image, shape, bevel and paint
 * box. Most setters store the value and call Invalidate, so drawing happens later in PaintFace or
 * Paint. The radio group owns one child BUTTON window per item; these are rebuilt when the items
 * change or the window is created, and they are laid out again on resize or font change. The timer
 * owns a message-only window whose user data points back at the TTimer, so WM_TIMER reaches
 * OnTimer. The graphic controls draw through canvas_ or the given HDC.
 */
#include "forms/ExtCtrls.h"

#include <algorithm>

namespace forms {

// ---------------------------------------------------------------------------
// TPanel

TPanel::TPanel(TComponent* AOwner) : TCustomControl(AOwner) {
    width_ = 185;
    height_ = 41;
}

void TPanel::SetBevelOuter(TBevelCut b) {
    bevelOuter_ = b;
    Invalidate();
}

void TPanel::SetBevelInner(TBevelCut b) {
    bevelInner_ = b;
    Invalidate();
}

static void DrawBevel(HDC dc, RECT& r, TBevelCut cut) {
    if (cut == bvNone)
        return;
    // BF_ADJUST shrinks r past the drawn edge, so the inner bevel lands inside the outer one and
    // the text is inset by both.
    DrawEdge(dc, &r, cut == bvRaised ? BDR_RAISEDINNER : BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
}

void TPanel::PaintFace(HDC dc) {
    RECT r = ClientRect();
    DrawBevel(dc, r, bevelOuter_);
    DrawBevel(dc, r, bevelInner_);
    std::string text = GetText();
    if (text.empty())
        return;
    HGDIOBJ old = SelectObject(dc, font_.Handle());
    SetBkMode(dc, TRANSPARENT);
    // A disabled panel draws its text in clGrayText instead of the font colour.
    SetTextColor(dc, ColorToRGB(enabled_ ? font_.Color() : clGrayText));
    UINT f = DT_SINGLELINE | DT_VCENTER |
             (Alignment == taCenter         ? DT_CENTER
              : Alignment == taRightJustify ? DT_RIGHT
                                            : DT_LEFT);
    DrawTextA(dc, text.c_str(), -1, &r, f);
    SelectObject(dc, old);
}

// ---------------------------------------------------------------------------
// TRadioGroup

TRadioGroup::TRadioGroup(TComponent* AOwner) : TGroupBox(AOwner) {
    // Items can change before the window exists; RebuildButtons then returns at once, and InitWnd
    // builds the buttons later.
    items_.OnChange = [this](TObject*) { RebuildButtons(); };
}

void TRadioGroup::InitWnd() {
    TGroupBox::InitWnd();
    // The list is emptied before RebuildButtons, so its destroy loop has nothing to destroy for
    // the new window.
    buttons_.clear();
    RebuildButtons();
}

void TRadioGroup::RebuildButtons() {
    if (!handle_)
        return;
    for (HWND b : buttons_)
        DestroyWindow(b);
    buttons_.clear();
    for (int i = 0; i < items_.Count(); ++i) {
        // Only the first button gets WS_GROUP. BS_RADIOBUTTON is not automatic, so the checks
        // change only through BM_SETCHECK here and in SetItemIndex.
        HWND b = CreateWindowExA(0, "BUTTON", items_[i].c_str(),
                                 WS_CHILD | WS_VISIBLE | BS_RADIOBUTTON | (i == 0 ? WS_GROUP : 0) |
                                     (enabled_ ? 0 : WS_DISABLED),
                                 0, 0, 0, 0, handle_, nullptr, GetModuleHandleA(nullptr), nullptr);
        SendMessageA(b, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Handle()), FALSE);
        SendMessageA(b, BM_SETCHECK, i == itemIndex_ ? BST_CHECKED : BST_UNCHECKED, 0);
        buttons_.push_back(b);
    }
    // If the items shrank below the old index, no button was checked above, and the index falls
    // back to -1.
    if (itemIndex_ >= items_.Count())
        itemIndex_ = -1;
    LayoutButtons();
}

void TRadioGroup::LayoutButtons() {
    if (buttons_.empty())
        return;
    HDC dc = GetDC(handle_);
    HGDIOBJ old = SelectObject(dc, font_.Handle());
    TEXTMETRICA tm;
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(handle_, dc);
    int cols = std::max(Columns, 1);
    int count = static_cast<int>(buttons_.size());
    // Rows are rounded up, and buttons fill each column before the next. For example, 5 buttons in
    // 2 columns give 3 rows, so button 3 sits at column 1, row 0.
    int rows = (count + cols - 1) / cols;
    // The first row starts below the group box caption, one text height plus 2 pixels down.
    int top = tm.tmHeight + 2;
    int colWidth = (ClientWidth() - 10) / cols;
    int rowHeight = std::max((ClientHeight() - top - 4) / std::max(rows, 1), 1);
    for (int i = 0; i < count; ++i) {
        int col = i / rows, row = i % rows;
        // A button is at most one text line plus 4 pixels tall and is centred in its row.
        int h = std::min<int>(rowHeight, tm.tmHeight + 4);
        SetWindowPos(buttons_[i], nullptr, 8 + col * colWidth,
                     top + row * rowHeight + (rowHeight - h) / 2, colWidth - 4, h,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void TRadioGroup::SetItemIndex(int i) {
    // Any index outside the items, such as 7 with 3 items, becomes -1 and unchecks every button.
    if (i < -1 || i >= items_.Count())
        i = -1;
    itemIndex_ = i;
    for (size_t k = 0; k < buttons_.size(); ++k)
        SendMessageA(buttons_[k], BM_SETCHECK,
                     static_cast<int>(k) == i ? BST_CHECKED : BST_UNCHECKED, 0);
}

void TRadioGroup::Dispatch(TMessage& m) {
    // A button click arrives as WM_COMMAND with the button's HWND in LParam. A click on the
    // already checked button fires no Click but is still consumed.
    if (m.Msg == WM_COMMAND && HIWORD(m.WParam) == BN_CLICKED) {
        auto it = std::find(buttons_.begin(), buttons_.end(), reinterpret_cast<HWND>(m.LParam));
        if (it != buttons_.end()) {
            int index = static_cast<int>(it - buttons_.begin());
            if (index != itemIndex_) {
                SetItemIndex(index);
                Click();
            }
            return;
        }
    }
    TGroupBox::Dispatch(m);
}

void TRadioGroup::Resized() {
    TGroupBox::Resized();
    LayoutButtons();
}

void TRadioGroup::EnabledChanged() {
    TGroupBox::EnabledChanged();
    for (HWND b : buttons_)
        EnableWindow(b, enabled_);
}

void TRadioGroup::FontChanged() {
    TGroupBox::FontChanged();
    for (HWND b : buttons_)
        SendMessageA(b, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Handle()), TRUE);
    LayoutButtons();
}

// ---------------------------------------------------------------------------
// TTimer

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) {
    // The window class is registered only once per process, on the first TTimer built.
    static bool registered = false;
    if (!registered) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = WndProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "QuillonTimer";
        RegisterClassA(&wc);
        registered = true;
    }
    // The window is message-only (HWND_MESSAGE). Its user data holds this object, so WndProc can
    // find it. Update starts timer 1 at the default of 1000 ms, enabled.
    window_ = CreateWindowExA(0, "QuillonTimer", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
    SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    Update();
}

TTimer::~TTimer() {
    // The timer is killed and the window destroyed, so no further WM_TIMER is delivered to this
    // window.
    KillTimer(window_, 1);
    DestroyWindow(window_);
}

LRESULT CALLBACK TTimer::WndProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_TIMER) {
        auto* t = reinterpret_cast<TTimer*>(GetWindowLongPtrA(h, GWLP_USERDATA));
        // enabled_ and OnTimer are checked on every tick, and the handler runs through
        // GuardedCall.
        if (t && t->enabled_ && t->OnTimer)
            GuardedCall([t] { t->OnTimer(t); });
        return 0;
    }
    return DefWindowProcA(h, msg, w, l);
}

void TTimer::Update() {
    // Timer 1 is always killed first, so a new interval restarts the count. An interval of 0 or a
    // disabled timer leaves it stopped.
    KillTimer(window_, 1);
    if (enabled_ && interval_ > 0)
        SetTimer(window_, 1, interval_, nullptr);
}

void TTimer::SetEnabled(bool e) {
    if (e == enabled_)
        return;
    enabled_ = e;
    Update();
}

void TTimer::SetInterval(unsigned ms) {
    if (ms == interval_)
        return;
    interval_ = ms;
    Update();
}

// ---------------------------------------------------------------------------
// TGauge

TGauge::TGauge(TComponent* AOwner) : TGraphicControl(AOwner) {
    width_ = 100;
    height_ = 100;
}

void TGauge::SetProgress(int p) {
    // The upper bound is at least MinValue, so std::clamp always gets a valid range. With Min 10
    // and Max 5, every value becomes 10.
    p = std::clamp(p, MinValue, std::max(MinValue, MaxValue));
    if (p == progress_)
        return;
    progress_ = p;
    Invalidate();
}

int TGauge::PercentDone() const {
    int span = MaxValue - MinValue;
    // The multiplication is done in 64 bits to avoid overflow. For example, Min 0, Max 200 and
    // Progress 50 give 25. A span of zero or less gives 0.
    return span <= 0 ? 0 : static_cast<int>((progress_ - MinValue) * 100LL / span);
}

void TGauge::Paint(HDC dc) {
    RECT r = ClientRect();
    if (Border) {
        // The black frame takes the outer pixel, and r is then inset by 1 so the fills stay inside
        // it.
        FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        InflateRect(&r, -1, -1);
    }
    HBRUSH back = CreateSolidBrush(ColorToRGB(BackColor));
    FillRect(dc, &r, back);
    DeleteObject(back);
    RECT done = r;
    // The filled width comes from the rounded-down percentage; a 98-pixel bar at 25% fills 24
    // pixels.
    done.right = r.left + (r.right - r.left) * PercentDone() / 100;
    HBRUSH fore = CreateSolidBrush(ColorToRGB(ForeColor));
    FillRect(dc, &done, fore);
    DeleteObject(fore);
    if (ShowText) {
        std::string text = std::to_string(PercentDone()) + "%";
        HGDIOBJ old = SelectObject(dc, font_.Handle());
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, ColorToRGB(font_.Color()));
        DrawTextA(dc, text.c_str(), -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        SelectObject(dc, old);
    }
}

// ---------------------------------------------------------------------------
// TImage

TImage::TImage(TComponent* AOwner) : TGraphicControl(AOwner) {
    width_ = 105;
    height_ = 105;
    picture_.OnChange = [this](TObject*) { PictureChanged(); };
}

void TImage::PictureChanged() {
    if (autoSize_ && !picture_.Empty())
        SetBounds(left_, top_, picture_.Width(), picture_.Height());
    Invalidate();
}

void TImage::SetAutoSize(bool v) {
    // PictureChanged runs even when the value is unchanged, so setting AutoSize to true resizes at
    // once.
    autoSize_ = v;
    PictureChanged();
}

void TImage::SetStretch(bool v) {
    if (v != stretch_) {
        stretch_ = v;
        Invalidate();
    }
}

void TImage::Paint(HDC) {
    if (picture_.Empty())
        return;
    if (stretch_)
        canvas_.StretchDraw(ClientRect(), *picture_.Bitmap());
    else
        canvas_.Draw(0, 0, *picture_.Bitmap());
}

// ---------------------------------------------------------------------------
// TShape

TShape::TShape(TComponent* AOwner) : TGraphicControl(AOwner) {
    width_ = 65;
    height_ = 65;
    pen_.OnChange = [this](TObject*) { Invalidate(); };
    brush_.OnChange = [this](TObject*) { Invalidate(); };
}

void TShape::SetShape(TShapeType s) {
    if (s != shape_) {
        shape_ = s;
        Invalidate();
    }
}

void TShape::Paint(HDC) {
    canvas_.Pen()->Assign(pen_);
    canvas_.Brush()->Assign(brush_);
    // The pen is centred on the outline, so the outline runs half a pen
    // width inside the bounds.
    int pw = pen_.Width();
    // The outline is inset by half the pen. With width 65 and pen 3, x is 1 and w is 63. With pen
    // 0, w comes back to 65 after the decrement.
    int x = pw / 2, y = pw / 2;
    int w = width_ - pw + 1, h = height_ - pw + 1;
    if (pw == 0) {
        --w;
        --h;
    }
    if (shape_ == stSquare || shape_ == stRoundSquare || shape_ == stCircle) {
        // Square, rounded square and circle use the smaller side, centred in the space left over.
        int side = w < h ? w : h;
        x += (w - side) / 2;
        y += (h - side) / 2;
        w = h = side;
    }
    switch (shape_) {
    case stRectangle:
    case stSquare:
        // At one pixel or less across, the shape is a single line from x,y along the longer side.
        if (w <= 1 || h <= 1) {
            // As thin as the pen: one line, drawn once so that a dotted pen
            // keeps its gaps.
            canvas_.MoveTo(x, y);
            if (w <= 1)
                canvas_.LineTo(x, y + h);
            else
                canvas_.LineTo(x + w, y);
        } else {
            canvas_.Rectangle(x, y, x + w, y + h);
        }
        break;
    case stRoundRect:
    case stRoundSquare: {
        // The corner ellipse is a quarter of the smaller side in both directions.
        int r = (w < h ? w : h) / 4;
        HDC dc = canvas_.Handle();
        // The canvas's pen and brush handles are selected into its DC for RoundRect, and the
        // previous objects are put back afterwards.
        HGDIOBJ op = SelectObject(dc, canvas_.Pen()->Handle());
        HGDIOBJ ob = SelectObject(dc, canvas_.Brush()->Handle());
        RoundRect(dc, x, y, x + w, y + h, r, r);
        SelectObject(dc, ob);
        SelectObject(dc, op);
        break;
    }
    case stEllipse:
    case stCircle:
        canvas_.Ellipse(x, y, x + w, y + h);
        break;
    }
}

// ---------------------------------------------------------------------------
// TBevel

TBevel::TBevel(TComponent* AOwner) : TGraphicControl(AOwner) {
    width_ = 50;
    height_ = 50;
}

void TBevel::SetShape(TBevelShape s) {
    if (s != shape_) {
        shape_ = s;
        Invalidate();
    }
}

void TBevel::SetStyle(TBevelStyle s) {
    if (s != style_) {
        style_ = s;
        Invalidate();
    }
}

namespace {

// Top and left edges in one colour, bottom and right in the other, on the
// outermost pixels of r (right and bottom inclusive).
void BevelRect(TCanvas& c, const RECT& r, TColor topLeft, TColor bottomRight) {
    // The pen is reset to solid and width 1 on every call. The line runs from bottom-left up and
    // across the top in topLeft, then down the right and back along the bottom in bottomRight.
    c.Pen()->SetStyle(psSolid);
    c.Pen()->SetWidth(1);
    c.Pen()->SetColor(topLeft);
    c.MoveTo(r.left, r.bottom);
    c.LineTo(r.left, r.top);
    c.LineTo(r.right, r.top);
    c.Pen()->SetColor(bottomRight);
    c.LineTo(r.right, r.bottom);
    c.LineTo(r.left, r.bottom);
}

void BevelLine(TCanvas& c, TColor color, int x1, int y1, int x2, int y2) {
    c.Pen()->SetStyle(psSolid);
    c.Pen()->SetWidth(1);
    c.Pen()->SetColor(color);
    c.MoveTo(x1, y1);
    c.LineTo(x2, y2);
}

} // namespace

void TBevel::Paint(HDC) {
    TColor c1 = style_ == bsLowered ? clBtnShadow : clBtnHighlight;
    TColor c2 = style_ == bsLowered ? clBtnHighlight : clBtnShadow;
    int w = width_, h = height_;
    switch (shape_) {
    case bsBox:
        // The box rectangle is inclusive, so its far edges sit on pixels w-1 and h-1.
        BevelRect(canvas_, {0, 0, w - 1, h - 1}, c1, c2);
        break;
    case bsFrame:
        // Two rectangles one pixel apart: an etched (or bumped) frame.
        BevelRect(canvas_, {1, 1, w - 1, h - 1}, c2, c2);
        BevelRect(canvas_, {0, 0, w - 2, h - 2}, c1, c1);
        break;
    case bsTopLine:
        // LineTo stops short of its end point, so an end of w still reaches the last pixel, w-1.
        BevelLine(canvas_, c1, 0, 0, w, 0);
        BevelLine(canvas_, c2, 0, 1, w, 1);
        break;
    case bsBottomLine:
        BevelLine(canvas_, c1, 0, h - 2, w, h - 2);
        BevelLine(canvas_, c2, 0, h - 1, w, h - 1);
        break;
    case bsLeftLine:
        BevelLine(canvas_, c1, 0, 0, 0, h);
        BevelLine(canvas_, c2, 1, 0, 1, h);
        break;
    case bsRightLine:
        BevelLine(canvas_, c1, w - 2, 0, w - 2, h);
        BevelLine(canvas_, c2, w - 1, 0, w - 1, h);
        break;
    case bsSpacer:
        break;
    }
}

// ---------------------------------------------------------------------------
// TPaintBox

TPaintBox::TPaintBox(TComponent* AOwner) : TGraphicControl(AOwner) {
    width_ = 105;
    height_ = 105;
}

void TPaintBox::Paint(HDC) {
    // The canvas font and brush colour come from the control before OnPaint runs, so the handler
    // starts with them.
    canvas_.Font()->Assign(font_);
    canvas_.Brush()->SetColor(color_);
    if (OnPaint)
        OnPaint(this);
}

} // namespace forms
