/*
 * Implements the library's scrolling windows, forms, the application object and the screen, with
 * Application and Screen as globals made at start-up. A form adds itself to Screen's list and
 * creates its window while it is constructed; FormCreated then makes the first form the main form
 * and runs its create steps. The application's loop takes each message and first gives key presses
 * to IsKeyMsg, which routes them to the form's shortcuts, mnemonics and dialog keys. Only the rest
 * reach TranslateMessage and DispatchMessage, and exceptions from either go to HandleException.
 * Scroll bars keep their own range and position, send the system bars only the values that differ
 * from those last applied, and throttle the redraws of the frame with a timer. Close requests and
 * session ends pass CloseRequestRefused and SessionMayEnd before a form's Close runs.
 */
#include "forms/Forms.h"

#include "forms/Seams.h"
#include "forms/StdCtrls.h"

#include <commctrl.h>

#include <algorithm>
#include <iterator>
#include <map>

namespace forms {

// Both objects are made during static initialisation, so TApplication records that thread as the
// main thread.
TApplication* Application = new TApplication();
TScreen* Screen = new TScreen();

namespace {
const char kFormClass[] = "QuillonForm";
const char kAppClass[] = "QuillonApplication";
// Posted by Release and answered in Dispatch by Free, so the form is freed only after the handler
// that asked for it has returned.
constexpr UINT CM_RELEASE = CM_BASE + 33;

// A close request that reaches a window as a message (a close message from
// another program, the system's close command, the end of the session) is
// refused while the window is disabled: the program disables its windows
// while a modal window or the progress of its work shows, and a close then
// would ask, save or end the program under that work. The program closes its
// own windows with Close(), which this leaves alone.
bool CloseRequestRefused(HWND h) {
    // A null handle is never refused.
    return h && !IsWindowEnabled(h);
}

void RegisterFormClass() {
    // Icon resource 1 of the executable, falling back to the system's standard application icon.
    HICON icon = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(1));
    RegisterLibraryClass(kFormClass, icon ? icon : LoadIconA(nullptr, IDI_APPLICATION));
}
} // namespace

// ---------------------------------------------------------------------------
// Scroll bars

int TControlScrollBar::ClientSize() const {
    // The client extent along the bar's own axis: width for the horizontal bar, height for the
    // vertical one.
    return kind_ == sbHorizontal ? control_->ClientWidth() : control_->ClientHeight();
}

void TControlScrollBar::SetPosition(int p) {
    // With a range of 500 and a client of 200 the position runs 0..300; a range no larger than the
    // client allows only 0.
    int maxPos = std::max(0, range_ - ClientSize());
    p = std::clamp(p, 0, maxPos);
    if (p == position_)
        return;
    // Old minus new goes to ScrollBy: moving from 0 to 30 passes -30.
    int delta = position_ - p;
    position_ = p;
    if (kind_ == sbHorizontal)
        control_->ScrollBy(delta, 0);
    else
        control_->ScrollBy(0, delta);
    // Without a window only position_ changes; InitWnd sends it later through UpdateScrollBars.
    if (control_->HandleAllocated()) {
        SCROLLINFO si{};
        si.cbSize = sizeof si;
        si.fMask = SIF_POS;
        si.nPos = p;
        if (control_->SetBarInfo(kind_ == sbHorizontal ? SB_HORZ : SB_VERT, si))
            control_->InvalidateScrollBars();
        // Recording the sent position keeps UpdateScrollBars from sending the same value again.
        applied_.pos = p;
    }
}

void TControlScrollBar::SetRange(int r) {
    // A range set by hand turns off the automatic range, so CalcAutoRange no longer overwrites it.
    autoRange_ = false;
    range_ = std::max(0, r);
    control_->UpdateScrollBars();
}

void TControlScrollBar::SetVisible(bool v) {
    visible_ = v;
    control_->UpdateScrollBars();
}

bool TControlScrollBar::IsScrollBarVisible() const {
    if (!control_->HandleAllocated())
        return false;
    LONG style = GetWindowLongA(control_->Handle(), GWL_STYLE);
    return (style & (kind_ == sbHorizontal ? WS_HSCROLL : WS_VSCROLL)) != 0;
}

TScrollingWinControl::TScrollingWinControl(TComponent* AOwner)
    : TWinControl(AOwner), horz_(this, sbHorizontal), vert_(this, sbVertical) {}

void TScrollingWinControl::InitWnd() {
    TWinControl::InitWnd();
    // Marking the last applied values unknown makes UpdateScrollBars send every field and the
    // shown state to the new window; clearing the drawing time lets its first redraw happen at
    // once.
    horz_.applied_.valid = vert_.applied_.valid = false; // a new window has its own bars
    barsDrawnAt_ = 0;
    barsPending_ = false;
    UpdateScrollBars();
}

void TScrollingWinControl::Resized() {
    TWinControl::Resized();
    UpdateScrollBars();
}

// Counts only visible children with no alignment, measured as if unscrolled: a child at Left 50,
// Width 100 while scrolled by 30 gives a right edge of 180.
void TScrollingWinControl::CalcAutoRange() {
    if (!AutoScroll)
        return;
    int right = 0, bottom = 0;
    for (TControl* c : controls_) {
        if (!c->Visible() || c->Align() != alNone)
            continue;
        right = std::max(right, c->Left() + c->Width() + horz_.position_);
        bottom = std::max(bottom, c->Top() + c->Height() + vert_.position_);
    }
    if (horz_.autoRange_)
        horz_.range_ = right;
    if (vert_.autoRange_)
        vert_.range_ = bottom;
}

void TScrollingWinControl::UpdateScrollBars() {
    // The guard stops re-entry: showing or hiding a bar resizes the client, and Resized calls back
    // here.
    if (!handle_ || updatingBars_)
        return;
    updatingBars_ = true;
    bool changed = false;
    // Two passes, because showing one bar shrinks the client along the other axis and can make the
    // other bar needed; the second pass works from the new client sizes.
    for (int pass = 0; pass < 2; ++pass) {
        CalcAutoRange();
        for (TControlScrollBar* bar : {&horz_, &vert_}) {
            int client = bar->ClientSize();
            // Range 500 with client 200 shows the bar with nMax 499, page 200 and a largest
            // position of 300.
            bool show = bar->visible_ && bar->range_ > client;
            int maxPos = show ? std::max(0, bar->range_ - client) : 0;
            // When the client grows or the range shrinks, the position is pulled back to the new
            // largest one and the contents scroll by the difference.
            if (bar->position_ > maxPos) {
                int delta = bar->position_ - maxPos;
                bar->position_ = maxPos;
                if (bar->kind_ == sbHorizontal)
                    ScrollBy(delta, 0);
                else
                    ScrollBy(0, delta);
            }
            int which = bar->kind_ == sbHorizontal ? SB_HORZ : SB_VERT;
            SCROLLINFO si{};
            si.cbSize = sizeof si;
            si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
            si.nMin = 0;
            si.nMax = show ? bar->range_ - 1 : 0;
            si.nPage = show ? static_cast<UINT>(client) : 0;
            si.nPos = bar->position_;
            auto& applied = bar->applied_;
            // Compared with the values last sent, so unchanged bars cost no call.
            if (!applied.valid || applied.max != si.nMax || applied.page != si.nPage ||
                applied.pos != si.nPos)
                changed = SetBarInfo(which, si) || changed;
            if (!applied.valid || applied.shown != show)
                ShowScrollBar(handle_, which, show);
            applied = {true, si.nMax, si.nPage, si.nPos, show};
        }
    }
    if (changed)
        InvalidateScrollBars();
    updatingBars_ = false;
}

namespace {

// What a window's scroll bar shows: its place, its thumb and the state of
// its parts.
struct BarLook {
    // Stays false when GetScrollBarInfo fails; an unknown look never compares equal, so SetBarInfo
    // then reports a change.
    bool known = false;
    SCROLLBARINFO info{};
    bool Shown() const { return known && !(info.rgstate[0] & STATE_SYSTEM_INVISIBLE); }
    bool operator==(const BarLook& o) const {
        // Two hidden bars count as equal, whatever their stored rectangles and thumbs.
        if (known && o.known && !Shown() && !o.Shown())
            return true; // a hidden bar shows nothing
        return known && o.known && EqualRect(&info.rcScrollBar, &o.info.rcScrollBar) &&
               info.xyThumbTop == o.info.xyThumbTop &&
               info.xyThumbBottom == o.info.xyThumbBottom &&
               std::equal(std::begin(info.rgstate), std::end(info.rgstate),
                          std::begin(o.info.rgstate));
    }
};

BarLook LookOf(HWND h, int which) {
    BarLook look;
    look.info.cbSize = sizeof look.info;
    look.known = GetScrollBarInfo(h, which == SB_HORZ ? OBJID_HSCROLL : OBJID_VSCROLL,
                                  &look.info) != 0;
    return look;
}

} // namespace

// Sets the bar without redrawing it and reports whether its look on screen changed, so callers
// redraw only when something visible moved.
bool TScrollingWinControl::SetBarInfo(int which, const SCROLLINFO& si) {
    const BarLook before = LookOf(handle_, which);
    SetScrollInfo(handle_, which, &si, FALSE);
    return !(LookOf(handle_, which) == before);
}

void TScrollingWinControl::InvalidateScrollBars() {
    // Drawn at most ten times a second, more than the eye follows: a change
    // that comes sooner after the last drawing waits for the tenth's end, and
    // the changes in between are drawn together then.
    const DWORD now = GetTickCount();
    // A zero drawing time means none recent; the unsigned subtraction still gives the right gap
    // when the tick count wraps. Drawn at tick 1000 and changed at 1040, the timer is set for
    // kBarFrameMs minus 40.
    if (barsDrawnAt_ != 0 && now - barsDrawnAt_ < kBarFrameMs) {
        if (!barsPending_)
            barsPending_ =
                SetTimer(handle_, kBarTimer, kBarFrameMs - (now - barsDrawnAt_), nullptr) != 0;
        // If SetTimer fails, the redraw happens now instead of waiting.
        if (barsPending_)
            return;
    }
    // Zero is kept for "not drawn", so a tick of 0 is stored as 1.
    barsDrawnAt_ = now == 0 ? 1 : now;
    // The window's frame outside the client area, in client coordinates.
    RECT window, client;
    GetWindowRect(handle_, &window);
    GetClientRect(handle_, &client);
    POINT origin{0, 0};
    ::ClientToScreen(handle_, &origin);
    // Moving the window rectangle into client coordinates gives both regions one origin; their
    // difference is the non-client frame, scroll bars included.
    OffsetRect(&window, -origin.x, -origin.y);
    HRGN frame = CreateRectRgnIndirect(&window);
    HRGN inside = CreateRectRgnIndirect(&client);
    // RDW_FRAME makes the non-client part repaint; a NULLREGION result means there is no frame to
    // draw.
    if (frame && inside && CombineRgn(frame, frame, inside, RGN_DIFF) != NULLREGION)
        RedrawWindow(handle_, nullptr, frame, RDW_INVALIDATE | RDW_FRAME | RDW_NOCHILDREN);
    if (inside)
        DeleteObject(inside);
    if (frame)
        DeleteObject(frame);
}

// Each code becomes a SetPosition call, which clamps, so SB_BOTTOM with the full range ends at
// range minus client size. Thumb moves read SIF_TRACKPOS, since the message itself carries only a
// 16-bit position.
void TScrollingWinControl::Scroll(TControlScrollBar& bar, UINT code) {
    int which = bar.kind_ == sbHorizontal ? SB_HORZ : SB_VERT;
    switch (code) {
    case SB_LINEUP:
        bar.SetPosition(bar.position_ - bar.Increment);
        break;
    case SB_LINEDOWN:
        bar.SetPosition(bar.position_ + bar.Increment);
        break;
    case SB_PAGEUP:
        bar.SetPosition(bar.position_ - bar.ClientSize());
        break;
    case SB_PAGEDOWN:
        bar.SetPosition(bar.position_ + bar.ClientSize());
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
        SCROLLINFO si{};
        si.cbSize = sizeof si;
        si.fMask = SIF_TRACKPOS;
        GetScrollInfo(handle_, which, &si);
        bar.SetPosition(si.nTrackPos);
        break;
    }
    case SB_TOP:
        bar.SetPosition(0);
        break;
    case SB_BOTTOM:
        bar.SetPosition(bar.range_);
        break;
    default:
        break;
    }
}

void TScrollingWinControl::Dispatch(TMessage& m) {
    // The throttle timer has run out; clearing the drawing time lets InvalidateScrollBars draw the
    // gathered changes at once.
    if (m.Msg == WM_TIMER && m.WParam == kBarTimer) {
        KillTimer(handle_, kBarTimer);
        barsPending_ = false;
        barsDrawnAt_ = 0;
        InvalidateScrollBars();
        m.Result = 0;
        return;
    }
    // A zero LParam means the window's own bars, not a separate scroll-bar control.
    if ((m.Msg == WM_HSCROLL || m.Msg == WM_VSCROLL) && m.LParam == 0) {
        Scroll(m.Msg == WM_HSCROLL ? horz_ : vert_, LOWORD(m.WParam));
        m.Result = 0;
        return;
    }
    TWinControl::Dispatch(m);
}

TScrollBox::TScrollBox(TComponent* AOwner) : TScrollingWinControl(AOwner) {
    width_ = 185;
    height_ = 41;
}

void TScrollBox::CreateParams(TCreateParams& p) {
    TScrollingWinControl::CreateParams(p);
    // Any border style except bsNone shows as the sunken client edge.
    if (borderStyle_ != bsNone)
        p.ExStyle |= WS_EX_CLIENTEDGE;
}

void TScrollBox::SetBorderStyle(TFormBorderStyle b) {
    if (b == borderStyle_)
        return;
    borderStyle_ = b;
    if (handle_) {
        LONG ex = GetWindowLongA(handle_, GWL_EXSTYLE);
        ex = b == bsNone ? (ex & ~WS_EX_CLIENTEDGE) : (ex | WS_EX_CLIENTEDGE);
        SetWindowLongA(handle_, GWL_EXSTYLE, ex);
        // SWP_FRAMECHANGED makes the system measure the non-client area again after the style
        // change.
        SetWindowPos(handle_, nullptr, 0, 0, 0, 0,
                     SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

// ---------------------------------------------------------------------------
// TForm

TForm::TForm(TComponent* AOwner) : TScrollingWinControl(AOwner) {
    // Forms start hidden; SetVisible shows them.
    visible_ = false;
    parentFont_ = false;
    // The font is scaled for the screen's pixels per inch.
    font_.PixelsPerInch = Screen->PixelsPerInch();
    font_.SetName("MS Shell Dlg");
    font_.SetSize(8);
    // CW_USEDEFAULT lets the system place the window unless ApplyPosition or SetBounds moves it.
    left_ = CW_USEDEFAULT;
    top_ = CW_USEDEFAULT;
    width_ = 320;
    height_ = 240;
    // The form is listed and given a window within its constructor, so its handle exists before
    // FormCreated runs.
    Screen->forms_.push_back(this);
    CreateHandle();
}

TForm::~TForm() {
    auto& list = Screen->forms_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    // The system would destroy the windows of the forms that belong to this
    // one with its own: they go back to the application window.
    for (TForm* f : list)
        if (f->ownerForm_ == this)
            f->SetOwnerForm(nullptr);
    // Cleared so later code does not reach a destroyed main form.
    if (Application->mainForm_ == this)
        Application->mainForm_ = nullptr;
    // The menu stops referring to this window before the window goes.
    if (menu_)
        menu_->WindowHandle = nullptr;
    if (handle_) {
        ::SetMenu(handle_, nullptr);
        TTopMostOrder::Ask(handle_, false);
    }
}

void TForm::BeforeDestruction() {
    // OnDestroy runs once, even when this is called again.
    if (destroyed_)
        return;
    destroyed_ = true;
    if (OnDestroy)
        OnDestroy(this);
}

// Owned components get Loaded before OnCreate, so the handler finds them finished.
void TForm::DoCreate() {
    for (int i = 0; i < ComponentCount(); ++i)
        Components(i)->Loaded();
    if (OnCreate)
        OnCreate(this);
}

// bsSizeable with the system menu and biMinimize gives caption, thick frame, system menu and a
// minimize box; tool windows and dialogs never get minimize or maximize boxes.
DWORD TForm::WindowStyle() const {
    DWORD s = WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    switch (borderStyle_) {
    case bsNone:
        s |= WS_POPUP;
        break;
    case bsSingle:
    case bsToolWindow:
        s |= WS_CAPTION;
        break;
    case bsSizeable:
    case bsSizeToolWin:
        s |= WS_CAPTION | WS_THICKFRAME;
        break;
    case bsDialog:
        s |= WS_POPUP | WS_CAPTION;
        break;
    }
    if (borderStyle_ != bsNone && (borderIcons_ & biSystemMenu)) {
        s |= WS_SYSMENU;
        if (borderStyle_ == bsSingle || borderStyle_ == bsSizeable) {
            if (borderIcons_ & biMinimize)
                s |= WS_MINIMIZEBOX;
            if (borderIcons_ & biMaximize)
                s |= WS_MAXIMIZEBOX;
        }
    }
    return s;
}

DWORD TForm::WindowExStyle() const {
    DWORD ex = WS_EX_CONTROLPARENT;
    if (borderStyle_ == bsDialog)
        ex |= WS_EX_DLGMODALFRAME;
    if (borderStyle_ == bsToolWindow || borderStyle_ == bsSizeToolWin)
        ex |= WS_EX_TOOLWINDOW;
    // The main form is owned by the application window, and WS_EX_APPWINDOW still gives it a
    // taskbar button.
    if (Application->mainForm_ == this)
        ex |= WS_EX_APPWINDOW;
    return ex;
}

void TForm::CreateParams(TCreateParams& p) {
    RegisterFormClass();
    p.WinClassName = kFormClass;
    p.Caption = caption_;
    p.Style = WindowStyle();
    if (!enabled_)
        p.Style |= WS_DISABLED;
    p.ExStyle = WindowExStyle();
    p.X = left_;
    p.Y = top_;
    p.Width = width_;
    p.Height = height_;
    p.WndParent =
        ownerForm_ && ownerForm_->HandleAllocated() ? ownerForm_->Handle() : Application->Handle();
}

void TForm::SetOwnerForm(TForm* f) {
    // A form cannot own itself.
    if (f == this)
        f = nullptr;
    ownerForm_ = f;
    // GWLP_HWNDPARENT changes the owner of an existing top-level window.
    if (handle_)
        SetWindowLongPtrA(handle_, GWLP_HWNDPARENT,
                          reinterpret_cast<LONG_PTR>(
                              f && f->HandleAllocated() ? f->Handle() : Application->Handle()));
}

void TForm::UpdateStyle() {
    if (!handle_)
        return;
    LONG old = GetWindowLongA(handle_, GWL_STYLE);
    // Visibility, enabling, bars and minimize or maximize state are not WindowStyle's to decide
    // and carry over; WS_EX_TOPMOST likewise keeps its current value.
    LONG keep =
        old & (WS_VISIBLE | WS_DISABLED | WS_VSCROLL | WS_HSCROLL | WS_MINIMIZE | WS_MAXIMIZE);
    SetWindowLongA(handle_, GWL_STYLE, static_cast<LONG>(WindowStyle()) | keep);
    LONG oldEx = GetWindowLongA(handle_, GWL_EXSTYLE);
    SetWindowLongA(handle_, GWL_EXSTYLE,
                   static_cast<LONG>(WindowExStyle() & ~WS_EX_TOPMOST) | (oldEx & WS_EX_TOPMOST));
    SetWindowPos(handle_, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    TTopMostOrder::Ask(handle_, formStyle_ == fsStayOnTop);
    // A new frame changes the client size, so the bounds are read back from the window.
    UpdateBoundsFromWindow();
}

void TForm::SetBorderStyle(TFormBorderStyle b) {
    if (b == borderStyle_)
        return;
    borderStyle_ = b;
    UpdateStyle();
}

void TForm::SetBorderIcons(TBorderIcons b) {
    if (b == borderIcons_)
        return;
    borderIcons_ = b;
    UpdateStyle();
}

void TForm::SetFormStyle(TFormStyle s) {
    if (s == formStyle_)
        return;
    formStyle_ = s;
    UpdateStyle();
}

TWindowState TForm::WindowState() const {
    if (handle_ && IsIconic(handle_))
        return wsMinimized;
    if (handle_ && IsZoomed(handle_))
        return wsMaximized;
    return wsNormal;
}

void TForm::SetWindowState(TWindowState s) {
    if (!handle_ || s == WindowState())
        return;
    // A hidden form ignores the request.
    if (!visible_)
        return; // a hidden form takes its state when shown
    ShowWindow(handle_, s == wsMinimized   ? SW_MINIMIZE
                        : s == wsMaximized ? SW_MAXIMIZE
                                           : SW_RESTORE);
}

// Frame size is window minus client: width 320 with client 304 gives 16, so a client width of 400
// asks for 416.
void TForm::SetClientSize(int w, int h) {
    int dw = width_ - ClientWidth();
    int dh = height_ - ClientHeight();
    SetBounds(left_, top_, w + dw, h + dh);
}

void TForm::SetMenu(TMainMenu* m) {
    // The client size stays; the window grows or shrinks by the menu bar.
    int w = ClientWidth(), h = ClientHeight();
    if (menu_)
        menu_->WindowHandle = nullptr;
    menu_ = m;
    if (m)
        m->WindowHandle = handle_;
    ::SetMenu(handle_, m ? m->Handle() : nullptr);
    DrawMenuBar(handle_);
    SetClientSize(w, h);
}

void TForm::SetActiveControl(TWinControl* c) {
    activeControl_ = c;
    // Focus moves only while the form is active; otherwise the control is remembered and gets
    // focus on activation in WndProc.
    if (c && Active() && c->HandleAllocated() && GetFocus() != c->Handle() && c->CanFocus())
        ::SetFocus(c->Handle());
}

void TForm::DefocusControl(TWinControl* c) {
    // Clears the remembered control when it is c or lies inside c, then gives focus to the form
    // itself.
    for (TControl* a = activeControl_; a; a = a->Parent())
        if (a == c) {
            activeControl_ = nullptr;
            break;
        }
    if (handle_)
        ::SetFocus(handle_);
}

bool TForm::Active() const {
    return handle_ && GetActiveWindow() == handle_;
}

bool TForm::Showing() const {
    return visible_ && handle_ && IsWindowVisible(handle_);
}

// Centres on the screen or on the chosen form's window: a 320 by 240 form on a 1024 by 768 screen
// goes to (352, 264). Minimized or maximized forms and other positions are left alone.
void TForm::ApplyPosition() {
    if (WindowState() != wsNormal)
        return;
    RECT area{0, 0, Screen->Width(), Screen->Height()};
    TForm* centreOn = nullptr;
    switch (Position) {
    case poScreenCenter:
    case poDesktopCenter:
        break;
    case poMainFormCenter:
        centreOn = Application->MainForm();
        break;
    case poOwnerFormCenter:
        centreOn = dynamic_cast<TForm*>(Owner());
        if (!centreOn)
            centreOn = Application->MainForm();
        break;
    default:
        return;
    }
    // A form never centres on itself; the main form with poMainFormCenter uses the screen.
    if (centreOn == this)
        centreOn = nullptr;
    if (centreOn && centreOn->HandleAllocated())
        GetWindowRect(centreOn->Handle(), &area);
    int x = area.left + (area.right - area.left - width_) / 2;
    int y = area.top + (area.bottom - area.top - height_) / 2;
    // Coordinates below zero become 0, so a form larger than the area starts at its top left.
    SetBounds(std::max(x, 0), std::max(y, 0), width_, height_);
}

void TForm::SetVisible(bool v) {
    if (v == visible_)
        return;
    visible_ = v;
    if (v) {
        // OnShow runs before the window appears, and may hide the form again.
        if (OnShow)
            OnShow(this);
        if (!visible_)
            return; // hidden again by its show handler
        ApplyPosition();
        {
            // Shown by the program's code: whether the user asked for it or
            // not, the showing is no sign of the user's coming back.
            TProgramShows shows;
            ShowWindow(handle_, SW_SHOW);
        }
        // Focus goes to the remembered control, or else to the first tab stop.
        if (activeControl_ && activeControl_->CanFocus()) {
            ::SetFocus(activeControl_->Handle());
        } else if (HWND first = GetNextDlgTabItem(handle_, nullptr, FALSE)) {
            ::SetFocus(first);
        }
    } else {
        if (OnHide)
            OnHide(this);
        ShowWindow(handle_, SW_HIDE);
    }
}

bool TForm::CloseQuery() {
    // With no handler the form may close.
    bool can = true;
    if (OnCloseQuery)
        OnCloseQuery(this, can);
    return can;
}

void TForm::Close() {
    // For a modal form, setting ModalResult ends ShowModal's loop, which then runs the close query
    // through CloseModal.
    if (modal_) {
        ModalResult = mrCancel;
        return;
    }
    if (!CloseQuery())
        return;
    TCloseAction action = caHide;
    if (OnClose)
        OnClose(this, action);
    if (action == caNone)
        return;
    // Closing the main form ends the application whatever the action.
    if (Application->MainForm() == this) {
        Application->Terminate();
        return;
    }
    switch (action) {
    case caHide:
        Hide();
        break;
    case caMinimize:
        SetWindowState(wsMinimized);
        break;
    case caFree:
        // caFree hides now and frees later through the posted release message.
        Hide();
        Release();
        break;
    default:
        break;
    }
}

void TForm::CloseForSessionEnd() {
    // Asked already (the session's end ran the close query); the session
    // ends whatever the close steps say.
    TCloseAction action = caHide;
    // The action the handler picks is not used; Terminate always follows.
    if (OnClose)
        GuardedCall([&] { OnClose(this, action); });
    Application->Terminate();
}

void TForm::CloseModal() {
    if (!CloseQuery()) {
        // mrNone keeps the modal loop running when the query refuses.
        ModalResult = mrNone;
        return;
    }
    TCloseAction action = caHide;
    if (OnClose)
        OnClose(this, action);
    if (action == caNone)
        ModalResult = mrNone;
}

void TForm::Release() {
    if (handle_)
        PostMessageA(handle_, CM_RELEASE, 0, 0);
}

TModalResult TForm::ShowModal() {
    // Throws for a visible, disabled or already modal form.
    if (visible_ || !Enabled() || modal_)
        throw Exception("Cannot make a visible window modal");
    Application->CancelHint();
    // Remembered so the keys can go back to it once the run ends.
    HWND previous = GetActiveWindow();
    TTaskWindows tasks(handle_);
    ModalResult = mrNone;
    modal_ = true;
    // On top while it runs, as the system's boxes are; ends as Cancel when
    // the session ends.
    TModalRun run(handle_, [this] { ModalResult = mrCancel; });
    try {
        Show();
        if (Seams().ModalLoop) {
            Seams().ModalLoop(*this);
            // A result left at mrNone becomes mrCancel before and after CloseModal, so a refused
            // close still ends the run as Cancel.
            if (ModalResult == mrNone)
                ModalResult = mrCancel;
            CloseModal();
            if (ModalResult == mrNone)
                ModalResult = mrCancel;
        } else {
            for (;;) {
                // Once the application terminates, the run ends as Cancel and leaves even if
                // CloseModal resets the result.
                if (Application->Terminated())
                    ModalResult = mrCancel;
                if (ModalResult != mrNone) {
                    CloseModal();
                    if (ModalResult != mrNone || Application->Terminated())
                        break;
                }
                Application->HandleMessage();
            }
        }
    } catch (...) {
        // State is restored before rethrowing so the form can be shown again.
        modal_ = false;
        tasks.Enable();
        ShowWindow(handle_, SW_HIDE);
        visible_ = false;
        throw; // the run ends and the stay-on-top windows go back on top
    }
    // The disabled windows are enabled again before Hide, so the system can hand activation to one
    // of the program's windows when this one disappears.
    tasks.Enable();
    modal_ = false;
    Hide();
    run.Finish();
    tasks.RestoreTopMost();
    // The keys go back to the window that had them, unless the user has
    // gone to another program meanwhile.
    if (previous && IsWindow(previous) && TTopMostOrder::ProgramInUse())
        SetActiveWindow(previous);
    // The result returned is never mrNone.
    if (ModalResult == mrNone)
        ModalResult = mrCancel;
    return ModalResult;
}

bool TForm::IsShortCut(TShortCut s, TControl* focused) {
    // Popup menus of the focused control and of each parent are asked first, then the form's main
    // menu.
    for (TControl* c = focused ? focused : this; c; c = c->Parent())
        if (c->PopupMenu && c->PopupMenu->IsShortCut(s))
            return true;
    return menu_ && menu_->IsShortCut(s);
}

namespace {
// Depth first through windowed children; wantDefault looks for the Default button, otherwise the
// Cancel button, and only focusable ones qualify.
TButton* FindButton(TWinControl* w, bool wantDefault) {
    for (int i = 0; i < w->ControlCount(); ++i) {
        TControl* c = w->Controls(i);
        if (!c->IsWindowed())
            continue;
        if (auto* b = dynamic_cast<TButton*>(c)) {
            if ((wantDefault ? b->Default() : b->Cancel) && b->CanFocus())
                return b;
        }
        if (TButton* b = FindButton(static_cast<TWinControl*>(c), wantDefault))
            return b;
    }
    return nullptr;
}
} // namespace

namespace {
// "&&" is a literal ampersand and is skipped; the first single '&' decides. "Save && E&xit" is
// upper-cased to 'X' and compared with the virtual key.
bool HasMnemonic(const std::string& caption, WORD key) {
    for (size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != '&')
            continue;
        if (caption[i + 1] == '&') {
            ++i;
            continue;
        }
        char c[2] = {caption[i + 1], '\0'};
        CharUpperA(c);
        return static_cast<unsigned char>(c[0]) == key;
    }
    return false;
}

// Depth first, skipping hidden or disabled controls; containers are searched even though they are
// never matches themselves.
TWinControl* FindMnemonic(TWinControl* w, WORD key) {
    for (int i = 0; i < w->ControlCount(); ++i) {
        TControl* c = w->Controls(i);
        if (!c->IsWindowed() || !c->Visible() || !c->Enabled())
            continue;
        auto* wc = static_cast<TWinControl*>(c);
        bool candidate = dynamic_cast<TButton*>(c) || dynamic_cast<TCheckBox*>(c) ||
                         dynamic_cast<TRadioButton*>(c);
        if (candidate && HasMnemonic(wc->Caption(), key))
            return wc;
        if (TWinControl* found = FindMnemonic(wc, key))
            return found;
    }
    return nullptr;
}
} // namespace

bool TForm::DialogChar(WORD key) {
    TWinControl* c = FindMnemonic(this, key);
    if (!c)
        return false;
    // A button is clicked, a check box is focused and toggled, a radio button is focused and
    // checked.
    if (auto* b = dynamic_cast<TButton*>(c)) {
        b->Click();
    } else if (auto* cb = dynamic_cast<TCheckBox*>(c)) {
        cb->SetFocus();
        cb->SetChecked(!cb->Checked());
    } else if (auto* rb = dynamic_cast<TRadioButton*>(c)) {
        rb->SetFocus();
        rb->SetChecked(true);
    }
    return true;
}

TButton* TForm::DefaultButton() {
    return FindButton(this, true);
}

bool TForm::DialogKey(WORD key, HWND focus) {
    switch (key) {
    case VK_UP:
    case VK_DOWN:
    case VK_LEFT:
    case VK_RIGHT: {
        auto* rb = dynamic_cast<TRadioButton*>(FindControl(focus));
        if (!rb || !rb->Parent())
            return false;
        std::vector<TRadioButton*> group;
        // The group is the focusable radio buttons that share the focused one's parent.
        for (int i = 0; i < rb->Parent()->ControlCount(); ++i)
            if (auto* r = dynamic_cast<TRadioButton*>(rb->Parent()->Controls(i));
                r && r->CanFocus())
                group.push_back(r);
        auto it = std::find(group.begin(), group.end(), rb);
        if (it == group.end())
            return false;
        size_t i = static_cast<size_t>(it - group.begin());
        bool back = key == VK_UP || key == VK_LEFT;
        // Steps with wrap-around: with three buttons and focus on index 0, Up gives (0 + 2) % 3 =
        // 2, the last one.
        TRadioButton* next = group[(i + (back ? group.size() - 1 : 1)) % group.size()];
        next->SetFocus();
        next->SetChecked(true);
        return true;
    }
    case VK_TAB: {
        // A negative GetKeyState means the high bit is set, so Shift is held.
        bool back = GetKeyState(VK_SHIFT) < 0;
        // Focus on the form itself starts from the first tab item.
        HWND next = GetNextDlgTabItem(handle_, focus == handle_ ? nullptr : focus, back);
        if (next)
            ::SetFocus(next);
        // Tab counts as handled even when there is no next item.
        return true;
    }
    case VK_RETURN: {
        // Enter on a focused button clicks that button; otherwise the default button is used.
        TButton* b = dynamic_cast<TButton*>(FindControl(focus));
        if (!b)
            b = DefaultButton();
        if (b && b->CanFocus()) {
            b->Click();
            return true;
        }
        return false;
    }
    case VK_ESCAPE:
        // Escape clicks the Cancel button when there is one.
        if (TButton* b = FindButton(this, false)) {
            b->Click();
            return true;
        }
        return false;
    default:
        return false;
    }
}

void TForm::WndProc(TMessage& m) {
    switch (m.Msg) {
    case WM_CLOSE:
        if (!CloseRequestRefused(handle_))
            Close();
        // Answered without default handling, so the system does not destroy the window; Close
        // alone decides.
        m.Result = 0;
        return;
    case WM_QUERYENDSESSION:
        m.Result = Application->SessionMayEnd(handle_) ? TRUE : FALSE;
        return;
    case WM_ENDSESSION:
        // Only the main form acts, and only when WParam says the session really ends.
        if (m.WParam && Application->MainForm() == this) {
            // Whatever box shows, from whichever thread: it ends as its safe
            // answer, and no wait of the close steps waits for it.
            TSessionEnd ending;
            CloseForSessionEnd();
        }
        m.Result = 0;
        return;
    case WM_ACTIVATE:
        TScrollingWinControl::WndProc(m);
        if (LOWORD(m.WParam) == WA_INACTIVE) {
            // On deactivation the focused child is remembered so activation can give focus back to
            // it.
            if (HWND f = GetFocus(); f && IsChild(handle_, f))
                if (TWinControl* c = FindControl(f))
                    activeControl_ = c;
            if (OnDeactivate)
                OnDeactivate(this);
        } else {
            // A nonzero high word means the window is minimized, and then focus is left alone.
            if (activeControl_ && activeControl_->CanFocus() && !HIWORD(m.WParam))
                ::SetFocus(activeControl_->Handle());
            if (OnActivate)
                OnActivate(this);
        }
        return;
    default:
        break;
    }
    TScrollingWinControl::WndProc(m);
}

void TForm::Dispatch(TMessage& m) {
    switch (m.Msg) {
    case CM_RELEASE:
        Free();
        return;
    case CM_MOUSEWHEEL:
        m.Result = 0;
        return;
    default:
        TScrollingWinControl::Dispatch(m);
    }
}

// ---------------------------------------------------------------------------
// TApplication

TApplication::TApplication() : TComponent(nullptr), mainThread_(GetCurrentThreadId()) {
    // Title is the executable's name without folder or extension: "C:\Tools\editor.exe" gives
    // "editor".
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string name = path;
    size_t slash = name.find_last_of("\\/");
    if (slash != std::string::npos)
        name = name.substr(slash + 1);
    size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name = name.substr(0, dot);
    title_ = name;
}

TApplication::~TApplication() {
    // Components are destroyed before the application window.
    DestroyComponents();
    if (handle_)
        DestroyWindow(handle_);
    handle_ = nullptr;
}

void TApplication::Initialize() {
    // Registers the common control classes the library's controls use, tooltips among them.
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES | ICC_BAR_CLASSES | ICC_TAB_CLASSES |
                                             ICC_PROGRESS_CLASS | ICC_ANIMATE_CLASS};
    InitCommonControlsEx(&icc);
}

LRESULT CALLBACK TApplication::AppWndProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    LRESULT result = 0;
    // ModalRunsAppMessage gets the first say over every message.
    if (ModalRunsAppMessage(h, msg, w, l, result))
        return result;
    switch (msg) {
    case WM_INITMENUPOPUP:
        TMenuItem::DispatchPopup(reinterpret_cast<HMENU>(w));
        return 0;
    case WM_COMMAND:
        // A zero LParam with a zero high word marks a menu command, not an accelerator or a
        // control notice.
        if (l == 0 && HIWORD(w) == 0 && TMenuItem::DispatchCommand(LOWORD(w)))
            return 0;
        break;
    case WM_TIMER:
        // Both timers are one-shot: timer 1 shows the hint after HintPause, timer 2 hides it after
        // HintHidePause.
        KillTimer(h, w);
        if (w == 1)
            GuardedCall([] { Application->ActivateHint(); });
        else
            Application->HideHint();
        return 0;
    case WM_CLOSE:
        // A close sent to the application window goes to the main form's Close.
        if (Application->mainForm_) {
            if (!CloseRequestRefused(Application->mainForm_->Handle()))
                GuardedCall([] { Application->mainForm_->Close(); });
            return 0;
        }
        break;
    case WM_QUERYENDSESSION:
        return Application->SessionMayEnd(h) ? TRUE : FALSE;
    default:
        break;
    }
    return DefWindowProcA(h, msg, w, l);
}

bool TApplication::SessionMayEnd(HWND asked) {
    const HWND main = mainForm_ ? mainForm_->Handle() : nullptr;
    // The query of the main form runs: its box disables the other windows,
    // and a query that reaches them meanwhile (they are asked side by side)
    // is not theirs to refuse. Another query of the main form meanwhile
    // (a second session end) is refused: that end was not agreed to.
    if (sessionQuery_)
        return asked != main;
    // The application window speaks for the main form.
    if (CloseRequestRefused(asked == handle_ && main ? main : asked))
        return false;
    // Only the main form's query can refuse; any other window always agrees.
    if (asked != main)
        return true;
    sessionQuery_ = true;
    bool can = false;
    // The flag is set while CloseQuery runs, so queries that arrive during its box are answered by
    // the first test.
    GuardedCall([&] { can = mainForm_->CloseQuery(); });
    sessionQuery_ = false;
    return can;
}

HWND TApplication::Handle() {
    // Made on the main thread only (another thread gets what exists).
    if (!handle_ && IsMainThread()) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = AppWndProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hIcon = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(1));
        wc.lpszClassName = kAppClass;
        RegisterClassA(&wc);
        // A zero-size window with no call here to show it; forms are owned by it, and timers and
        // menu messages are sent to it.
        handle_ = CreateWindowExA(0, kAppClass, title_.c_str(), WS_POPUP | WS_CAPTION | WS_SYSMENU,
                                  0, 0, 0, 0, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    }
    return handle_;
}

namespace {
std::string ShortHint(const std::string& hint) {
    // Text before the first '|': "Open|Opens a file" gives "Open", and text without a bar is used
    // whole.
    return hint.substr(0, hint.find('|'));
}
} // namespace

void TApplication::HintMouseMove(TControl* over, HWND window) {
    // The same control again is ignored, so moving within it does not restart the timer.
    if (over == hintControl_)
        return;
    CancelHint();
    hintControl_ = over;
    hintOwner_ = window;
    if (!ShowHint || !over || ShortHint(over->Hint).empty() || !over->HintsEnabled())
        return;
    TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE, window, 0};
    // TME_LEAVE makes the window get WM_MOUSELEAVE, which ends the hint through HintMouseLeave.
    TrackMouseEvent(&tme);
    SetTimer(Handle(), 1, HintPause, nullptr);
}

void TApplication::HintMouseLeave(HWND window) {
    // Only the window that started the hint can cancel it on leave.
    if (window == hintOwner_)
        CancelHint();
}

void TApplication::CancelHint() {
    if (handle_)
        KillTimer(handle_, 1);
    HideHint();
    hintControl_ = nullptr;
    hintOwner_ = nullptr;
}

void TApplication::HideHint() {
    if (hintShowing_ && hintWindow_) {
        TTTOOLINFOA ti{};
        ti.cbSize = sizeof ti;
        ti.hwnd = Handle();
        ti.uId = 1;
        // Deactivating the tracked tool hides the tooltip.
        SendMessageA(hintWindow_, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&ti));
    }
    hintShowing_ = false;
}

void TApplication::ActivateHint() {
    TControl* c = hintControl_;
    if (!c || !ShowHint || !c->HintsEnabled())
        return;
    hintText_ = ShortHint(c->Hint);
    if (hintText_.empty())
        return;
    if (!hintWindow_) {
        // Made once, as a single tracking tool with id 1 on the application window; later hints
        // only change its text and place.
        hintWindow_ = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr,
                                      WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, 0, 0, 0, 0, Handle(),
                                      nullptr, GetModuleHandleA(nullptr), nullptr);
        TTTOOLINFOA ti{};
        ti.cbSize = sizeof ti;
        ti.uFlags = TTF_TRACK | TTF_ABSOLUTE;
        ti.hwnd = Handle();
        ti.uId = 1;
        ti.lpszText = const_cast<char*>("");
        SendMessageA(hintWindow_, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
        SendMessageA(hintWindow_, TTM_SETMAXTIPWIDTH, 0, 300);
    }
    TTTOOLINFOA ti{};
    ti.cbSize = sizeof ti;
    ti.hwnd = Handle();
    ti.uId = 1;
    ti.lpszText = hintText_.data();
    SendMessageA(hintWindow_, TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&ti));
    POINT p;
    GetCursorPos(&p);
    // Placed 20 pixels below the cursor, in screen coordinates.
    SendMessageA(hintWindow_, TTM_TRACKPOSITION, 0, MAKELPARAM(p.x, p.y + 20));
    SendMessageA(hintWindow_, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&ti));
    hintShowing_ = true;
    SetTimer(Handle(), 2, HintHidePause, nullptr);
}

void TApplication::SetTitle(const std::string& t) {
    title_ = t;
    if (handle_)
        SetWindowTextA(handle_, t.c_str());
}

void TApplication::FormCreated(TForm* f) {
    // The first form becomes the main form; its window was made before that, so WS_EX_APPWINDOW is
    // added here by hand.
    if (!mainForm_) {
        mainForm_ = f;
        LONG ex = GetWindowLongA(f->Handle(), GWL_EXSTYLE);
        SetWindowLongA(f->Handle(), GWL_EXSTYLE, ex | WS_EX_APPWINDOW);
    }
    GuardedCall([f] { f->DoCreate(); });
}

void TApplication::Run() {
    // The loop runs until a WM_QUIT taken on the main thread sets terminated_.
    terminated_ = false;
    if (mainForm_)
        GuardedCall([this] { mainForm_->Show(); });
    while (!terminated_)
        HandleMessage();
    // A host that runs again (tests) starts from a clean state.
    terminated_ = false;
}

void TApplication::Terminate() {
    // Only posts WM_QUIT; the loops take it later and set terminated_.
    PostQuitMessage(0);
}

void TApplication::HandleMessage() {
    MSG msg;
    // Handles one message, or sleeps until some input arrives when the queue is empty.
    if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            if (IsMainThread())
                terminated_ = true;
            return;
        }
        ProcessMessage(msg);
        return;
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLINPUT);
}

bool InSizeMoveLoop() {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    return GetGUIThreadInfo(GetCurrentThreadId(), &info) && (info.flags & GUI_INMOVESIZE);
}

void TApplication::ProcessMessages() {
    // The pointer and key input that comes while a size or move loop runs is
    // that loop's: taken here, the loop would miss its pointer moves and the
    // release or Enter that ends it. Everything else (painting, timers, posted
    // and sent messages) still runs.
    const UINT remove = InSizeMoveLoop()
                            ? PM_REMOVE | PM_QS_POSTMESSAGE | PM_QS_PAINT | PM_QS_SENDMESSAGE
                            : PM_REMOVE;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, remove)) {
        if (msg.message == WM_QUIT) {
            if (IsMainThread())
                terminated_ = true;
            else
                PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        ProcessMessage(msg);
    }
}

void TApplication::ProcessMessage(MSG& msg) {
    try {
        if (IsKeyMsg(msg))
            return;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    } catch (...) {
        HandleException(std::current_exception());
    }
}

// Returns true when the key press is used up. Order: hints and dragging, the nearest library
// control up the parent chain, shortcuts, Alt mnemonics, arrows among radio buttons, then Tab,
// Enter and Escape unless the focused control wants them.
bool TApplication::IsKeyMsg(MSG& msg) {
    if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN)
        return false;
    if (IsMainThread()) {
        CancelHint();
        if (msg.wParam == VK_ESCAPE && CancelDragging())
            return true;
    }
    TWinControl* control = nullptr;
    // Walking up the parents reaches a library control from a child window made inside it, such as
    // a combo box's edit.
    for (HWND w = msg.hwnd; w && !control; w = GetParent(w))
        control = TWinControl::FindControl(w);
    if (!control)
        return false;
    TForm* form = control->GetParentForm();
    if (!form || !form->Enabled())
        return false;
    WORD key = static_cast<WORD>(msg.wParam);
    if (form->IsShortCut(ShortCut(key, KeyboardShiftState()), control))
        return true;
    if (msg.message == WM_SYSKEYDOWN) {
        // Alt with a digit or letter tries the form's mnemonics.
        bool alnum = (key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z');
        return alnum && form->DialogChar(key);
    }
    bool arrow = key == VK_UP || key == VK_DOWN || key == VK_LEFT || key == VK_RIGHT;
    if (arrow)
        return dynamic_cast<TRadioButton*>(TWinControl::FindControl(msg.hwnd)) &&
               form->DialogKey(key, msg.hwnd);
    if (key != VK_TAB && key != VK_RETURN && key != VK_ESCAPE)
        return false;
    if (TWinControl* target = TWinControl::FindControl(msg.hwnd)) {
        if (target->WantsKey(key))
            return false;
    } else {
        MSG copy = msg;
        // Windows outside the library are asked through WM_GETDLGCODE whether they take the key.
        LRESULT code = SendMessageA(msg.hwnd, WM_GETDLGCODE, key, reinterpret_cast<LPARAM>(&copy));
        if ((code & DLGC_WANTALLKEYS) || (key == VK_TAB && (code & DLGC_WANTTAB)))
            return false;
    }
    return form->DialogKey(key, msg.hwnd);
}

bool TApplication::HelpCommand(UINT Command, ULONG_PTR Data) {
    // Without a help file nothing is shown and false is returned.
    if (HelpFile.empty())
        return false;
    HWND owner = mainForm_ ? mainForm_->Handle() : Handle();
    return Seams().WinHelp(owner, HelpFile, Command, Data);
}

std::string TApplication::ExeName() const {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    return path;
}

int TApplication::MessageBox(const std::string& text, const std::string& caption, UINT flags) {
    // An empty caption uses the application title.
    return Seams().MessageBox(OwnerFor(this), text, caption.empty() ? title_ : caption, flags);
}

void TApplication::HandleException(std::exception_ptr e) {
    std::string text;
    try {
        // The text is what() of a std::exception, otherwise a fixed message.
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        text = ex.what();
    } catch (...) {
        text = "Unknown exception";
    }
    if (handlingException_) {
        // An exception inside the display itself: don't recurse.
        Seams().MessageBeep(MB_ICONHAND);
        return;
    }
    handlingException_ = true;
    try {
        if (OnException)
            OnException(this, text);
        else
            ShowException(text);
    } catch (...) {
        // An exception from the handler or the display only beeps.
        Seams().MessageBeep(MB_ICONHAND);
    }
    handlingException_ = false;
}

void TApplication::ShowException(const std::string& message) {
    std::string text = message;
    // A final period is added: "Disk full" becomes "Disk full.", while an empty text stays empty.
    if (!text.empty() && text.back() != '.')
        text += '.';
    MessageBox(text, title_, MB_OK | MB_ICONSTOP);
}

// ---------------------------------------------------------------------------
// TScreen

namespace {
// Windows of other classes on the main thread (system message boxes, common
// dialogs) set their own cursor; the override is put back right after.
LRESULT CALLBACK CursorHook(int code, WPARAM w, LPARAM l) {
    // WH_CALLWNDPROCRET runs after the window has handled WM_SETCURSOR, so the override replaces
    // whatever cursor that window set.
    if (code == HC_ACTION) {
        auto* cwp = reinterpret_cast<CWPRETSTRUCT*>(l);
        if (cwp->message == WM_SETCURSOR && Screen->Cursor() != crDefault &&
            !TWinControl::FindControl(cwp->hwnd))
            ::SetCursor(CursorHandle(Screen->Cursor()));
    }
    return CallNextHookEx(nullptr, code, w, l);
}
} // namespace

void TScreen::SetCursor(TCursor c) {
    cursor_ = c;
    // The hook is needed only while the override stands: every message sent
    // passes it (a round of calls to the system each time).
    if (c == crDefault && hook_ && Application->IsMainThread()) {
        UnhookWindowsHookEx(hook_);
        hook_ = nullptr;
    } else if (c != crDefault && !hook_ && Application->IsMainThread()) {
        hook_ = SetWindowsHookExA(WH_CALLWNDPROCRET, CursorHook, nullptr, GetCurrentThreadId());
    }
    if (c != crDefault) {
        ::SetCursor(CursorHandle(c));
    } else {
        ::SetCursor(LoadCursorA(nullptr, IDC_ARROW));
        POINT p;
        if (GetCursorPos(&p))
            SetCursorPos(p.x, p.y); // the window below sets its own cursor again
    }
}

int TScreen::PixelsPerInch() const {
    HDC dc = GetDC(nullptr);
    int ppi = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(nullptr, dc);
    // 96 is used when the device gives no value.
    return ppi > 0 ? ppi : 96;
}

TForm* TScreen::ActiveForm() const {
    // Null when the active window is not one of the library's forms.
    return dynamic_cast<TForm*>(TWinControl::FindControl(GetActiveWindow()));
}

} // namespace forms
