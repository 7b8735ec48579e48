/*
 * Implements the two base layers of the control library on Win32. TControl keeps a control's
 * bounds, visibility, enabled state and font and colour inheritance, turns mouse messages into
 * mouse and click events, and runs drag-and-drop through one global drag record. TWinControl adds
 * a window handle, created on demand through HandleNeeded, CreateHandle, CreateWnd and InitWnd,
 * with parents created before children. A process-wide table maps handles to controls, and every
 * message goes through StdWndProc, WndProc, Dispatch and DefaultHandler. Windowless children sit
 * in their parent's controls_ list, where the parent hit-tests them, paints them and forwards
 * mouse input to them; notifications a child window sends its parent come back to the child as CN_
 * messages.
 */
#include "forms/Controls.h"

#include "forms/Forms.h"
#include "forms/Menus.h"

#include <windowsx.h>

#include <algorithm>
#include <exception>
#include <mutex>
#include <unordered_map>

namespace forms {

namespace {

// The drag in progress (see BeginDrag).
struct DragInfo {
    // The control being dragged; null means no drag is running, and every drag check tests this
    // field.
    TControl* source = nullptr;
    // The window holding the mouse capture for the drag; DragActiveIn compares each window's
    // handle with it.
    HWND window = nullptr;
    // Screen point of the press; the threshold is measured from it.
    POINT start{};
    int threshold = 0;
    // False until the cursor has moved past the threshold, or set at once for an immediate drag;
    // EndDrag drops only when it is true.
    bool started = false;
    // The control that got the last DragOver; it gets dsDragLeave when the cursor moves to another
    // control.
    TControl* target = nullptr;
    // Answer of the last DragOver and the point in the target's coordinates, which EndDrag uses
    // for the drop.
    bool accepted = false;
    POINT at{};
};
// Reset to a fresh DragInfo when a drag starts and when it ends, so no field carries over between
// drags.
DragInfo g_drag;
// Class name registered by RegisterLibraryClass for controls whose CreateParams does not ask for a
// system class.
const char kControlClass[] = "QuillonControl";
// The control whose CreateWindowExA call is running on this thread. Messages such as WM_CREATE
// arrive before that call returns, so StdWndProc attaches the unknown window to this control. The
// slot is thread-local so creations on different threads stay apart.
thread_local TWinControl* tlsCreating = nullptr;
// Set while a wheel message is forwarded to the form, so a wheel message that comes back down
// inside that call goes straight to Dispatch and is not forwarded again.
thread_local bool tlsInWheel = false;

// The range covers mouse moves and the press, release and double-click messages of the left, right
// and middle buttons.
bool IsMouseMessage(UINT msg) {
    return msg >= WM_MOUSEFIRST && msg <= WM_MBUTTONDBLCLK;
}
} // namespace

// Runs f and hands any exception to Application->HandleException, so the caller goes on as if f
// had returned.
void GuardedCall(const std::function<void()>& f) {
    try {
        f();
    } catch (...) {
        Application->HandleException(std::current_exception());
    }
}

// GetKeyState is negative when the key is down, as of the message now being handled rather than
// the live keyboard.
TShiftState KeyboardShiftState() {
    TShiftState s = 0;
    if (GetKeyState(VK_SHIFT) < 0)
        s |= ssShift;
    if (GetKeyState(VK_CONTROL) < 0)
        s |= ssCtrl;
    if (GetKeyState(VK_MENU) < 0)
        s |= ssAlt;
    if (GetKeyState(VK_LBUTTON) < 0)
        s |= ssLeft;
    if (GetKeyState(VK_RBUTTON) < 0)
        s |= ssRight;
    if (GetKeyState(VK_MBUTTON) < 0)
        s |= ssMiddle;
    return s;
}

// Mouse messages carry Shift, Ctrl and the buttons as MK_ flags in wParam but have no flag for
// Alt, so Alt is read from GetKeyState.
static TShiftState MouseShiftState(WPARAM w) {
    TShiftState s = 0;
    if (w & MK_SHIFT)
        s |= ssShift;
    if (w & MK_CONTROL)
        s |= ssCtrl;
    if (GetKeyState(VK_MENU) < 0)
        s |= ssAlt;
    if (w & MK_LBUTTON)
        s |= ssLeft;
    if (w & MK_RBUTTON)
        s |= ssRight;
    if (w & MK_MBUTTON)
        s |= ssMiddle;
    return s;
}

// ---------------------------------------------------------------------------
// TControl

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {
    // Every change of font_ lands in FontChanged, including the copy of a parent's font, which
    // settingParentFont_ tells apart.
    font_.OnChange = [this](TObject*) { FontChanged(); };
}

// Ends a drag this control is the source of without a drop, and clears it as drag target so a
// later move does not reach the destroyed object. It also cancels its hint and unlinks it from its
// parent.
TControl::~TControl() {
    if (g_drag.source == this)
        EndDrag(false);
    if (g_drag.target == this)
        g_drag.target = nullptr;
    if (Application->HintControl() == this)
        Application->CancelHint();
    if (parent_)
        parent_->RemoveControl(this);
}

// The old area is invalidated before removal so the parent redraws where the control was. In the
// new parent the control takes the parent's font and colour if its Parent flags are set, is drawn,
// and lets the parent realign.
void TControl::SetParent(TWinControl* p) {
    if (p == parent_)
        return;
    if (p == this)
        throw Exception("A control cannot be its own parent");
    if (parent_) {
        Invalidate();
        parent_->RemoveControl(this);
    }
    parent_ = p;
    if (p) {
        p->InsertControl(this);
        ParentFontChanged();
        ParentColorChanged();
        Invalidate();
        RequestAlign();
    }
}

// Negative sizes become 0. Invalidating before and after the change redraws both the old and the
// new area. OnResize fires only when the size changes: going from (0,0,50,20) to (10,0,50,20)
// repaints but raises no OnResize.
void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    if (AWidth < 0)
        AWidth = 0;
    if (AHeight < 0)
        AHeight = 0;
    if (ALeft == left_ && ATop == top_ && AWidth == width_ && AHeight == height_)
        return;
    Invalidate();
    bool sized = AWidth != width_ || AHeight != height_;
    left_ = ALeft;
    top_ = ATop;
    width_ = AWidth;
    height_ = AHeight;
    Invalidate();
    BoundsChanged();
    if (sized && OnResize)
        OnResize(this);
    RequestAlign();
}

void TControl::SetClientSize(int w, int h) {
    SetBounds(left_, top_, w, h);
}

// VisibleChanged runs before RequestAlign, so an aligned control that is hidden frees its space in
// the same call.
void TControl::SetVisible(bool v) {
    if (v == visible_)
        return;
    visible_ = v;
    VisibleChanged();
    RequestAlign();
}

// Unlike Invalidate this ignores visible_, so hiding a windowless control still erases its area in
// the parent.
void TControl::VisibleChanged() {
    if (parent_ && parent_->HandleAllocated()) {
        RECT r = BoundsRect();
        InvalidateRect(parent_->Handle(), &r, TRUE);
    }
}

// A windowless control shows only if it and every parent up the chain are visible; one with no
// parent never shows.
bool TControl::Showing() const {
    return visible_ && parent_ && parent_->Showing();
}

// Returns early only when both the reported state (Enabled(), which a windowed control reads from
// its window) and the stored flag already equal e.
void TControl::SetEnabled(bool e) {
    // A window that a modal run or work holds disabled (its own flag and its
    // window differ) still takes the state it is given: it gets it when the
    // holds end.
    if (e == Enabled() && e == enabled_)
        return;
    enabled_ = e;
    EnabledChanged();
}

void TControl::SetText(const std::string& s) {
    if (s == caption_)
        return;
    caption_ = s;
    TextChanged();
}

// Turning the flag on copies the parent's font at once; turning it off keeps the current font.
void TControl::SetParentFont(bool v) {
    parentFont_ = v;
    if (v)
        ParentFontChanged();
}

// An explicit colour stops inheritance from the parent, except while ParentColorChanged is
// applying the parent's colour with settingParentFont_ set.
void TControl::SetColor(TColor c) {
    if (c == color_)
        return;
    color_ = c;
    if (!settingParentFont_)
        parentColor_ = false;
    ColorChanged();
}

void TControl::SetParentColor(bool v) {
    parentColor_ = v;
    if (v)
        ParentColorChanged();
}

// Any font change that did not come from the parent ends font inheritance.
void TControl::FontChanged() {
    if (!settingParentFont_)
        parentFont_ = false;
    Invalidate();
}

// Assign fires font_.OnChange and so FontChanged; the flag keeps that call from clearing
// parentFont_.
void TControl::ParentFontChanged() {
    if (parentFont_ && parent_) {
        settingParentFont_ = true;
        font_.Assign(parent_->font_);
        settingParentFont_ = false;
    }
}

// Reuses settingParentFont_ so that the SetColor call keeps parentColor_ set.
void TControl::ParentColorChanged() {
    if (parentColor_ && parent_) {
        settingParentFont_ = true;
        SetColor(parent_->color_);
        settingParentFont_ = false;
    }
}

void TControl::SetAlign(TAlign a) {
    if (a == align_)
        return;
    align_ = a;
    RequestAlign();
}

// Only a control with an alignment makes the parent lay out its children again; ChildrenChanged is
// told of every change.
void TControl::RequestAlign() {
    if (!parent_)
        return;
    if (align_ != alNone)
        parent_->AlignControls();
    parent_->ChildrenChanged();
}

// Walks up the parents: the first control with ShowHint set enables hints, and the first one with
// ParentShowHint cleared stops the walk. A button with ShowHint false and ParentShowHint true on a
// panel with ShowHint true gets true.
bool TControl::HintsEnabled() const {
    for (const TControl* c = this; c; c = c->parent_) {
        if (c->ShowHint)
            return true;
        if (!c->ParentShowHint)
            return false;
    }
    return false;
}

void TControl::Click() {
    if (OnClick)
        OnClick(this);
}

void TControl::DblClick() {
    if (OnDblClick)
        OnDblClick(this);
}

void TControl::Invalidate() {
    // A hidden parent is drawn whole when it is shown.
    if (parent_ && parent_->HandleAllocated() && visible_ && parent_->visible_) {
        RECT r = BoundsRect();
        InvalidateRect(parent_->Handle(), &r, TRUE);
    }
}

// Invalidates, then paints at once with UpdateWindow, on the control's own window or, for a
// windowless control, on its parent's.
void TControl::Repaint() {
    Invalidate();
    if (IsWindowed()) {
        auto* w = static_cast<TWinControl*>(this);
        if (w->HandleAllocated())
            UpdateWindow(w->Handle());
    } else if (parent_ && parent_->HandleAllocated()) {
        UpdateWindow(parent_->Handle());
    }
}

// The last entry of the parent's list is on top: ControlAtPos searches from the end and
// PaintControls draws in list order. SetParent put the control in that list, so the find succeeds.
void TControl::BringToFront() {
    if (!parent_)
        return;
    auto& list = parent_->controls_;
    list.erase(std::find(list.begin(), list.end(), this));
    list.push_back(this);
    if (IsWindowed()) {
        auto* w = static_cast<TWinControl*>(this);
        if (w->HandleAllocated())
            SetWindowPos(w->Handle(), HWND_TOP, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    Invalidate();
}

// Uses the system for a windowed control that has a window; otherwise it converts through the
// parent and subtracts the control's offset. With the point at (100,50) in the parent's client
// area, left_ 10 and top_ 5, the result is (90,45).
POINT TControl::ScreenToClient(POINT p) const {
    if (IsWindowed()) {
        auto* w = static_cast<const TWinControl*>(this);
        if (w->HandleAllocated()) {
            ::ScreenToClient(w->Handle(), &p);
            return p;
        }
    }
    if (!parent_)
        return p;
    POINT q = parent_->ScreenToClient(p);
    return {q.x - left_, q.y - top_};
}

// The inverse of ScreenToClient: adds the offset and lets the parent finish the conversion.
POINT TControl::ClientToScreen(POINT p) const {
    if (IsWindowed()) {
        auto* w = static_cast<const TWinControl*>(this);
        if (w->HandleAllocated()) {
            ::ClientToScreen(w->Handle(), &p);
            return p;
        }
    }
    if (!parent_)
        return p;
    return parent_->ClientToScreen({p.x + left_, p.y + top_});
}

// Walks to the topmost parent; returns null when that root is not a TForm, for instance for a
// control with no parent yet.
TForm* TControl::GetParentForm() const {
    const TControl* c = this;
    while (c->parent_)
        c = c->parent_;
    return dynamic_cast<TForm*>(const_cast<TControl*>(c));
}

// The base control handles no messages; every message reaches DefaultHandler, which answers 0.
void TControl::Dispatch(TMessage& m) {
    DefaultHandler(m);
}

void TControl::DefaultHandler(TMessage& m) {
    m.Result = 0;
}

// Runs Dispatch directly, without the window system, so it also works for windowless controls and
// controls without a window.
LRESULT TControl::Perform(UINT msg, WPARAM w, LPARAM l) {
    TMessage m{msg, w, l, 0};
    Dispatch(m);
    return m.Result;
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (OnMouseDown)
        OnMouseDown(this, Button, Shift, X, Y);
}

void TControl::MouseMove(TShiftState Shift, int X, int Y) {
    if (OnMouseMove)
        OnMouseMove(this, Shift, X, Y);
}

void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (OnMouseUp)
        OnMouseUp(this, Button, Shift, X, Y);
}

// A windowed control holds the capture when its window has it and no windowless child has claimed
// it. A windowless one holds it when it is its parent's captureControl_ and the parent's window
// has the capture; Handle() creates that window if it does not exist yet.
bool TControl::MouseCapture() const {
    if (!parent_ && !IsWindowed())
        return false;
    if (IsWindowed()) {
        auto* w = static_cast<const TWinControl*>(this);
        return w->HandleAllocated() && GetCapture() == w->Handle() &&
               (!w->captureControl_ || w->captureControl_ == this);
    }
    return parent_->captureControl_ == this && GetCapture() == parent_->Handle();
}

// A windowless control captures through its parent's window and records itself as captureControl_,
// so the parent's WndProc sends it the mouse messages. It releases only if it is still the
// recorded holder.
void TControl::SetMouseCapture(bool v) {
    if (IsWindowed()) {
        auto* w = static_cast<TWinControl*>(this);
        if (v) {
            if (GetCapture() != w->Handle())
                SetCapture(w->Handle());
        } else if (GetCapture() == w->Handle())
            ReleaseCapture();
        return;
    }
    if (!parent_)
        return;
    if (v) {
        parent_->captureControl_ = this;
        if (GetCapture() != parent_->Handle())
            SetCapture(parent_->Handle());
    } else if (parent_->captureControl_ == this) {
        parent_->captureControl_ = nullptr;
        if (GetCapture() == parent_->Handle())
            ReleaseCapture();
    }
}

// x and y are in this control's client coordinates. In automatic drag mode a left press starts an
// immediate drag and raises no MouseDown.
void TControl::HandleMouseMessage(TMessage& m, int x, int y) {
    TShiftState shift = MouseShiftState(m.WParam);
    if ((m.Msg == WM_LBUTTONDOWN || m.Msg == WM_LBUTTONDBLCLK) && DragMode == dmAutomatic &&
        Enabled()) {
        StartDrag(ClientToScreen({x, y}), true, 0);
        return;
    }
    switch (m.Msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // Only controls that make clicks from the mouse track pressed_ and take the capture; a
        // window of a system class (IsOwnClass false) is left with the capture handling it does
        // itself.
        if (ClicksFromMouse()) {
            // The release after a double click's second press is no click.
            pressed_ = m.Msg == WM_LBUTTONDOWN;
            if (!IsWindowed() || static_cast<TWinControl*>(this)->IsOwnClass())
                SetMouseCapture(true);
        }
        // On a double click, DblClick comes before MouseDown, and MouseDown gets ssDouble in its
        // shift state.
        if (m.Msg == WM_LBUTTONDBLCLK) {
            DblClick();
            shift |= ssDouble;
        }
        MouseDown(mbLeft, shift, x, y);
        break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
        MouseDown(mbRight, shift, x, y);
        break;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
        MouseDown(mbMiddle, shift, x, y);
        break;
    case WM_MOUSEMOVE:
        MouseMove(shift, x, y);
        break;
    // Click needs a press on this control and a release inside its bounds: for a control 80 wide
    // and 20 high, a release at (85,10) gives MouseUp but no Click.
    case WM_LBUTTONUP: {
        bool wasPressed = pressed_;
        pressed_ = false;
        if (ClicksFromMouse() && (!IsWindowed() || static_cast<TWinControl*>(this)->IsOwnClass()))
            SetMouseCapture(false);
        MouseUp(mbLeft, shift, x, y);
        if (wasPressed && ClicksFromMouse() && x >= 0 && y >= 0 && x < width_ && y < height_)
            Click();
        break;
    }
    case WM_RBUTTONUP:
        MouseUp(mbRight, shift, x, y);
        break;
    case WM_MBUTTONUP:
        MouseUp(mbMiddle, shift, x, y);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// Dragging between controls. One drag at a time, on the main thread; the
// window holding the mouse capture (the source's own, or its parent's for a
// windowless source) feeds its mouse messages to DragMouse.

namespace {

// The control under a screen point: a windowless child (enabled, topmost)
// or the window's control; local gets the point in its client coordinates.
TControl* DragTargetAt(POINT screen, POINT& local) {
    // WindowFromPoint gives the deepest window; the loop climbs to the first window that has a
    // control attached, such as the control around an inner system child window.
    HWND h = WindowFromPoint(screen);
    TWinControl* w = nullptr;
    while (h && !(w = TWinControl::FindControl(h)))
        h = GetParent(h);
    if (!w)
        return nullptr;
    POINT client = screen;
    ::ScreenToClient(w->Handle(), &client);
    // A windowless child at the point takes precedence over its window.
    if (TControl* c = w->ControlAtPos(client)) {
        local = {client.x - c->Left(), client.y - c->Top()};
        return c;
    }
    local = client;
    return w;
}

// True only while a drag runs whose capture is held by this window.
bool DragActiveIn(HWND window) {
    return g_drag.source && g_drag.window == window;
}

void CancelDrag() {
    if (g_drag.source)
        g_drag.source->EndDrag(false);
}

// A move updates the target and the cursor; the left release makes a last move and ends the drag,
// dropping if it had started; a right press cancels it.
void DragMouse(UINT msg, POINT screen) {
    TControl* source = g_drag.source;
    switch (msg) {
    case WM_MOUSEMOVE: {
        // With threshold 5 and start (100,100), a move to (104,103) is ignored, while (105,100)
        // starts the drag, because the x distance is no longer below 5.
        if (!g_drag.started) {
            if (std::abs(screen.x - g_drag.start.x) < g_drag.threshold &&
                std::abs(screen.y - g_drag.start.y) < g_drag.threshold)
                return;
            g_drag.started = true;
        }
        POINT local{};
        TControl* target = DragTargetAt(screen, local);
        TDragState state = dsDragMove;
        // The old target gets dsDragLeave and the new one dsDragEnter on this move; later moves
        // over the same target give dsDragMove.
        if (target != g_drag.target) {
            if (g_drag.target) {
                bool ignored = false;
                g_drag.target->DragOver(source, local.x, local.y, dsDragLeave, ignored);
            }
            g_drag.target = target;
            state = dsDragEnter;
        }
        bool accept = false;
        // The dsDragLeave handler may have ended the drag, which is why the source is checked
        // again before the new target is asked.
        if (target && g_drag.source == source)
            target->DragOver(source, local.x, local.y, state, accept);
        if (g_drag.source != source)
            return; // a handler ended the drag
        g_drag.accepted = accept;
        g_drag.at = local;
        ::SetCursor(CursorHandle(accept ? source->DragCursor : crNo));
        break;
    }
    case WM_LBUTTONUP:
        // The final move makes target, accepted and at match the release point before the drop.
        DragMouse(WM_MOUSEMOVE, screen);
        // A handler called by that move may already have ended the drag.
        if (g_drag.source == source)
            source->EndDrag(g_drag.started);
        break;
    case WM_RBUTTONDOWN:
        source->EndDrag(false);
        break;
    default:
        break;
    }
}

} // namespace

// Returns whether a drag was running; that drag ends without a drop.
bool CancelDragging() {
    if (!g_drag.source)
        return false;
    CancelDrag();
    return true;
}

// Does nothing while a drag runs or when no window can hold the capture. A windowless source drags
// through its parent's window.
void TControl::StartDrag(POINT screen, bool immediate, int threshold) {
    if (g_drag.source)
        return;
    TWinControl* w = IsWindowed() ? static_cast<TWinControl*>(this) : parent_;
    if (!w || !w->Handle())
        return;
    // Clears the parent's claim, so that once the drag ends the parent no longer sends this
    // control mouse messages as the capture holder.
    if (!IsWindowed() && parent_->captureControl_ == this)
        parent_->captureControl_ = nullptr;
    // Clearing pressed_ keeps the release that ends the drag from becoming a Click.
    pressed_ = false;
    g_drag = DragInfo{};
    g_drag.source = this;
    g_drag.window = w->Handle();
    g_drag.start = screen;
    // A negative threshold counts as 0, and then the first move starts the drag, because no
    // distance is below 0.
    g_drag.threshold = threshold < 0 ? 0 : threshold;
    if (GetCapture() != g_drag.window)
        SetCapture(g_drag.window);
    // An immediate drag starts now, and the first move runs at once, so the control under the
    // cursor gets dsDragEnter right away.
    if (immediate) {
        g_drag.started = true;
        DragMouse(WM_MOUSEMOVE, screen);
    }
}

// Starts from the current cursor position in screen coordinates.
void TControl::BeginDrag(bool Immediate, int Threshold) {
    POINT p{};
    GetCursorPos(&p);
    StartDrag(p, Immediate, Threshold);
}

bool TControl::Dragging() const {
    return g_drag.source == this;
}

// g_drag is copied and cleared before the capture is released and DragDrop runs. The
// WM_CAPTURECHANGED this release causes then finds no drag to cancel, and a drop handler sees
// Dragging() false and may start a new drag. The drop happens only if the drag started and the
// last target accepted it.
void TControl::EndDrag(bool Drop) {
    if (g_drag.source != this)
        return;
    DragInfo d = g_drag;
    g_drag = DragInfo{};
    if (GetCapture() == d.window)
        ReleaseCapture();
    ::SetCursor(CursorHandle(crArrow));
    if (Drop && d.started && d.target && d.accepted)
        d.target->DragDrop(this, d.at.x, d.at.y);
}

// Accept starts true exactly when an OnDragOver handler is set; the handler can change it.
void TControl::DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept) {
    Accept = static_cast<bool>(OnDragOver);
    if (OnDragOver)
        OnDragOver(this, Source, X, Y, State, Accept);
}

void TControl::DragDrop(TObject* Source, int X, int Y) {
    if (OnDragDrop)
        OnDragDrop(this, Source, X, Y);
}

// Checks the control's own enabled_ flag, not the window's state, and records this control as
// PopupComponent before the menu opens.
void TControl::DoContextPopup(POINT screen) {
    if (PopupMenu && enabled_) {
        PopupMenu->PopupComponent = this;
        PopupMenu->Popup(screen.x, screen.y);
    }
}

// ---------------------------------------------------------------------------
// TWinControl

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

// destroying_ makes RemoveControl skip ChildrenChanged and realigning, and makes AlignControls
// return at once. Children that are not owned stay alive with no parent, and the brush is deleted
// last.
TWinControl::~TWinControl() {
    destroying_ = true;
    // Owned components first (they may be children of this window).
    DestroyComponents();
    for (TControl* c : controls_)
        c->parent_ = nullptr;
    controls_.clear();
    DestroyHandle();
    if (brush_)
        DeleteObject(brush_);
}

namespace {

// The control of each window of this process that carries one. Kept here,
// not as a window property: it is looked up for every message, and a
// property would be asked of the system each time. Only this process's
// windows are in it (another program built on this library has its own).
struct AttachedControls {
    // Guards the map, which any thread that creates, finds or destroys a window reaches.
    std::mutex lock;
    std::unordered_map<HWND, TWinControl*> map;
};
AttachedControls& Attached() {
    // Allocated with new and never deleted, so it stays usable while static objects are destroyed
    // and windows are still being torn down.
    static AttachedControls* attached = new AttachedControls;
    return *attached;
}

void Detach(HWND h) {
    AttachedControls& a = Attached();
    std::lock_guard<std::mutex> guard(a.lock);
    a.map.erase(h);
}

} // namespace

// Stores the control in the map, then stores the handle in the control.
void TWinControl::Attach(HWND h, TWinControl* c) {
    {
        AttachedControls& a = Attached();
        std::lock_guard<std::mutex> guard(a.lock);
        a.map[h] = c;
    }
    c->handle_ = h;
}

// Returns null for a null handle or for a window that has no control attached.
TWinControl* TWinControl::FindControl(HWND h) {
    if (!h)
        return nullptr;
    AttachedControls& a = Attached();
    std::lock_guard<std::mutex> guard(a.lock);
    const auto it = a.map.find(h);
    return it == a.map.end() ? nullptr : it->second;
}

// When both this control and the new parent have windows, the existing window is moved into the
// new parent and placed at the stored bounds instead of being rebuilt. With no parent the window
// is destroyed, since a child window needs one. Otherwise the window is created now if the parent
// has one, or later on demand.
void TWinControl::SetParent(TWinControl* p) {
    if (p == parent_)
        return;
    if (HandleAllocated() && p && p->HandleAllocated()) {
        TControl::SetParent(p);
        ::SetParent(handle_, p->Handle());
        SetWindowPos(handle_, nullptr, left_, top_, width_, height_, SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    if (HandleAllocated() && !p)
        DestroyHandle();
    TControl::SetParent(p);
    if (p && p->HandleAllocated())
        CreateHandle();
}

// Creates the window, and the windows of its parents, if it does not exist yet.
HWND TWinControl::Handle() {
    HandleNeeded();
    return handle_;
}

// Parents come first because CreateParams needs the parent's window as WndParent.
void TWinControl::HandleNeeded() {
    if (handle_)
        return;
    if (parent_)
        parent_->HandleNeeded();
    CreateHandle();
}

// Defaults for a library-class child window; a subclass overrides this to pick a system class, add
// styles or change the parent.
void TWinControl::CreateParams(TCreateParams& p) {
    p.WinClassName = kControlClass;
    p.Caption = caption_;
    p.Style = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    p.ExStyle = WS_EX_CONTROLPARENT;
    if (visible_)
        p.Style |= WS_VISIBLE;
    if (!enabled_)
        p.Style |= WS_DISABLED;
    if (TabStop)
        p.Style |= WS_TABSTOP;
    p.X = left_;
    p.Y = top_;
    p.Width = width_;
    p.Height = height_;
    // Reads handle_ directly, because HandleNeeded has already created the parent's window.
    p.WndParent = parent_ ? parent_->handle_ : nullptr;
}

// Registers each name once per module; CS_DBLCLKS makes the window receive double-click messages.
void RegisterLibraryClass(const char* name, HICON icon) {
    WNDCLASSA wc{};
    if (GetClassInfoA(GetModuleHandleA(nullptr), name, &wc))
        return;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = TWinControl::StdWndProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hIcon = icon;
    wc.lpszClassName = name;
    RegisterClassA(&wc);
}

// A system-class window is created first, then attached and subclassed: its old procedure goes to
// oldProc_ for DefaultHandler, so messages sent during creation reach only the system procedure. A
// library-class window is attached through tlsCreating at its first message, so creation messages
// reach WndProc. The saved value is restored for creations nested in that call.
void TWinControl::CreateWnd() {
    TCreateParams p;
    CreateParams(p);
    if (!p.SystemClass)
        RegisterLibraryClass(kControlClass, nullptr);
    if (p.Style & WS_CHILD) {
        if (!p.WndParent)
            throw Exception("Control '" + Name + "' has no parent window");
    }
    HWND h;
    if (p.SystemClass) {
        h = CreateWindowExA(p.ExStyle, p.WinClassName.c_str(), p.Caption.c_str(), p.Style, p.X, p.Y,
                            p.Width, p.Height, p.WndParent, nullptr, GetModuleHandleA(nullptr),
                            nullptr);
        if (!h)
            throw Exception("Error creating window of '" + Name + "'");
        Attach(h, this);
        oldProc_ = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(StdWndProc)));
    } else {
        TWinControl* saved = tlsCreating;
        tlsCreating = this;
        h = CreateWindowExA(p.ExStyle, p.WinClassName.c_str(), p.Caption.c_str(), p.Style, p.X, p.Y,
                            p.Width, p.Height, p.WndParent, nullptr, GetModuleHandleA(nullptr),
                            nullptr);
        tlsCreating = saved;
        if (!h)
            throw Exception("Error creating window of '" + Name + "'");
    }
}

// Order: this window, its setup, the children's windows in list order, then layout. windowAway_ is
// reset because the new window is placed at the stored bounds.
void TWinControl::CreateHandle() {
    if (handle_)
        return;
    windowAway_ = false;
    CreateWnd();
    InitWnd();
    for (TControl* c : controls_)
        if (c->IsWindowed())
            static_cast<TWinControl*>(c)->CreateHandle();
    AlignControls();
}

// After the font, the bounds are read back from the window, which may not have taken the requested
// size.
void TWinControl::InitWnd() {
    SendMessageA(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Handle()), FALSE);
    UpdateBoundsFromWindow();
}

// Children's windows go first. The old window procedure is restored and the handle detached before
// DestroyWindow, so the destroy messages no longer reach this control.
void TWinControl::DestroyHandle() {
    if (!handle_)
        return;
    for (TControl* c : controls_)
        if (c->IsWindowed())
            static_cast<TWinControl*>(c)->DestroyHandle();
    HWND h = handle_;
    if (oldProc_) {
        SetWindowLongPtrA(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(oldProc_));
        oldProc_ = nullptr;
    }
    Detach(h);
    handle_ = nullptr;
    DestroyWindow(h);
}

// The window's current text is read first so that text typed into it survives the new window.
void TWinControl::RecreateWnd() {
    if (!handle_)
        return;
    caption_ = GetText();
    DestroyHandle();
    CreateHandle();
}

void TWinControl::InsertControl(TControl* c) {
    controls_.push_back(c);
}

// Clears the capture and mouse-over pointers that name the removed child, so no message goes to it
// later.
void TWinControl::RemoveControl(TControl* c) {
    auto it = std::find(controls_.begin(), controls_.end(), c);
    if (it != controls_.end())
        controls_.erase(it);
    if (!destroying_)
        ChildrenChanged();
    if (captureControl_ == c)
        captureControl_ = nullptr;
    if (mouseControl_ == c)
        mouseControl_ = nullptr;
    if (!destroying_)
        AlignControls();
}

// With a window this is the client area inside the borders; without one it is the full width.
int TWinControl::ClientWidth() const {
    if (handle_) {
        RECT r;
        GetClientRect(handle_, &r);
        return r.right;
    }
    return width_;
}

int TWinControl::ClientHeight() const {
    if (handle_) {
        RECT r;
        GetClientRect(handle_, &r);
        return r.bottom;
    }
    return height_;
}

// With a window, the window is moved and WM_SIZE and WM_MOVE update the fields. windowAway_ forces
// a real move even when the numbers are equal, because the window is not where the fields say.
void TWinControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    if (handle_ && (windowAway_ || ALeft != left_ || ATop != top_ || AWidth != width_ ||
                    AHeight != height_)) {
        windowAway_ = false;
        SetWindowPos(handle_, nullptr, ALeft, ATop, std::max(AWidth, 0), std::max(AHeight, 0),
                     SWP_NOZORDER | SWP_NOACTIVATE);
        // The window's answer (WM_SIZE) has updated the fields; a window that
        // refused a size keeps what it has.
        UpdateBoundsFromWindow();
        RequestAlign();
        return;
    }
    TControl::SetBounds(ALeft, ATop, AWidth, AHeight);
}

// A hidden window is moved and shown in one SetWindowPos call, so it never appears at its old
// place. visible_ is set directly, without VisibleChanged.
void TWinControl::ShowAt(int ALeft, int ATop) {
    if (!handle_ || visible_) {
        SetBounds(ALeft, ATop, width_, height_);
        SetVisible(true);
        return;
    }
    windowAway_ = false;
    visible_ = true;
    SetWindowPos(handle_, nullptr, ALeft, ATop, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    UpdateBoundsFromWindow();
    RequestAlign();
}

// A child window's rectangle is converted from screen to parent client coordinates, both corners
// at once; a top-level window keeps screen coordinates. BoundsChanged runs only when the size
// changed.
void TWinControl::UpdateBoundsFromWindow() {
    if (!handle_)
        return;
    RECT r;
    GetWindowRect(handle_, &r);
    HWND parent = GetParent(handle_);
    if ((GetWindowLongA(handle_, GWL_STYLE) & WS_CHILD) && parent)
        MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&r), 2);
    bool sized = r.right - r.left != width_ || r.bottom - r.top != height_;
    if (!windowAway_) { // the window of a child left away is not where it belongs
        left_ = r.left;
        top_ = r.top;
    }
    width_ = r.right - r.left;
    height_ = r.bottom - r.top;
    if (sized)
        BoundsChanged();
}

// The buffer has room for the terminator and is then cut to the count actually copied; a failed
// read gives an empty string.
std::string TWinControl::GetText() const {
    if (!handle_)
        return caption_;
    int n = GetWindowTextLengthA(handle_);
    std::string s(static_cast<size_t>(n) + 1, '\0');
    n = GetWindowTextA(handle_, s.data(), n + 1);
    s.resize(static_cast<size_t>(std::max(n, 0)));
    return s;
}

// Compares with the window's text, so text the user typed counts as the current value.
void TWinControl::SetText(const std::string& s) {
    if (s == GetText())
        return;
    caption_ = s;
    if (handle_)
        SetWindowTextA(handle_, s.c_str());
    TextChanged();
}

void TWinControl::Invalidate() {
    // A hidden window is drawn whole when it is shown.
    if (handle_ && visible_)
        InvalidateRect(handle_, nullptr, TRUE);
}

// The system's answer also covers the visibility of every parent window.
bool TWinControl::Showing() const {
    if (!handle_)
        return false;
    return IsWindowVisible(handle_) != FALSE;
}

// With a window this is the window's state, which can differ from enabled_ while the window is
// held disabled.
bool TWinControl::Enabled() const {
    return handle_ ? IsWindowEnabled(handle_) != FALSE : enabled_;
}

bool TWinControl::Focused() const {
    return handle_ && GetFocus() == handle_;
}

// Every control up the parent chain must be visible and enabled, and this control must have a
// window.
bool TWinControl::CanFocus() const {
    for (const TControl* c = this; c; c = c->parent_)
        if (!c->visible_ || !c->Enabled())
            return false;
    return handle_ != nullptr;
}

// The form records the active control before the system focus moves.
void TWinControl::SetFocus() {
    HandleNeeded();
    TForm* f = GetParentForm();
    if (f && f != this)
        f->SetActiveControl(this);
    ::SetFocus(handle_);
}

// Sends the new font to the window and offers it to each child; ParentFontChanged copies it only
// into children with ParentFont set.
void TWinControl::FontChanged() {
    TControl::FontChanged();
    if (handle_)
        SendMessageA(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Handle()), TRUE);
    for (TControl* c : controls_)
        c->ParentFontChanged();
}

// The cached brush is dropped, and BackgroundBrush rebuilds it with the new colour when it is next
// needed.
void TWinControl::ColorChanged() {
    if (brush_) {
        DeleteObject(brush_);
        brush_ = nullptr;
    }
    for (TControl* c : controls_)
        c->ParentColorChanged();
    Invalidate();
}

void TWinControl::VisibleChanged() {
    if (!visible_)
        RemoveFocus();
    if (handle_)
        ShowWindow(handle_, visible_ ? SW_SHOWNOACTIVATE : SW_HIDE);
}

// When SetStateAfterHolds does not take the state, EnableWindow applies it now.
void TWinControl::EnabledChanged() {
    if (!enabled_)
        RemoveFocus();
    if (handle_ && !SetStateAfterHolds(handle_, enabled_))
        EnableWindow(handle_, enabled_);
    Invalidate();
}

bool TWinControl::ContainsFocus() const {
    HWND f = GetFocus();
    return handle_ && f && (f == handle_ || IsChild(handle_, f));
}

void TWinControl::RemoveFocus() {
    // Left to the system, disabling or hiding the focused window (or a parent
    // of it) leaves the focus with no window, with the parent, or where it
    // was. The form takes it first, so that its keys (Esc, Tab, the key
    // preview) still work.
    if (!ContainsFocus())
        return;
    if (TForm* f = GetParentForm(); f && f != this)
        f->DefocusControl(this);
}

// Created on first use and kept until the colour changes or the control is destroyed.
HBRUSH TWinControl::BackgroundBrush() {
    if (!brush_)
        brush_ = CreateSolidBrush(ColorToRGB(color_));
    return brush_;
}

// The returned brush fills the child window's background; a disabled control's text is grey.
LRESULT TWinControl::CtlColor(HDC dc) {
    SetTextColor(dc, ColorToRGB(enabled_ ? font_.Color() : clGrayText));
    SetBkColor(dc, ColorToRGB(color_));
    return reinterpret_cast<LRESULT>(BackgroundBrush());
}

// p is in this control's client coordinates. The list is searched from the end so the topmost
// child wins, only windowless visible children count, and disabled ones count only when
// allowDisabled is set.
TControl* TWinControl::ControlAtPos(POINT p, bool allowDisabled) const {
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
        TControl* c = *it;
        if (c->IsWindowed() || !c->visible_ || (!c->enabled_ && !allowDisabled))
            continue;
        RECT r = c->BoundsRect();
        if (PtInRect(&r, p))
            return c;
    }
    return nullptr;
}

// aligning_ stops the re-entry caused by the SetBounds calls, which request alignment again.
void TWinControl::AlignControls() {
    if (aligning_ || destroying_)
        return;
    aligning_ = true;
    RECT r = ClientRect();
    // Each alignment takes its strip from the rectangle that is left. For a 200x100 client area
    // with a top child 30 high, a left child 50 wide and a client child, the results are
    // (0,0,200,30), then (0,30,50,70), then (50,30,150,70).
    static const TAlign order[] = {alTop, alBottom, alLeft, alRight, alClient};
    for (TAlign a : order) {
        for (TControl* c : controls_) {
            if (c->align_ != a || !c->visible_)
                continue;
            // The size is read before SetBounds; a top or bottom child keeps its height, a left or
            // right child keeps its width.
            int w = c->width_, h = c->height_;
            switch (a) {
            case alTop:
                c->SetBounds(r.left, r.top, r.right - r.left, h);
                r.top += h;
                break;
            case alBottom:
                c->SetBounds(r.left, r.bottom - h, r.right - r.left, h);
                r.bottom -= h;
                break;
            case alLeft:
                c->SetBounds(r.left, r.top, w, r.bottom - r.top);
                r.left += w;
                break;
            case alRight:
                c->SetBounds(r.right - w, r.top, w, r.bottom - r.top);
                r.right -= w;
                break;
            case alClient:
                c->SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
                break;
            default:
                break;
            }
        }
    }
    aligning_ = false;
}

// Adds dx and dy to the position of every child.
void TWinControl::ScrollBy(int dx, int dy) {
    if (dx == 0 && dy == 0)
        return;
    // Only the child windows that are or come into sight move (as one batch,
    // without drawing); the area is drawn once afterwards. A long grid of
    // child windows thus scrolls at the cost of what it shows.
    const RECT client{0, 0, ClientWidth(), ClientHeight()};
    const auto inSight = [&client](int left, int top, int width, int height) {
        return left < client.right && top < client.bottom && left + width > client.left &&
               top + height > client.top;
    };
    // The batch is sized for all children; when there is no batch, each window is moved at once
    // with SetWindowPos.
    HDWP batch = handle_ ? BeginDeferWindowPos(static_cast<int>(controls_.size())) : nullptr;
    for (TControl* c : controls_) {
        const bool wasInSight = inSight(c->left_, c->top_, c->width_, c->height_);
        c->left_ += dx;
        c->top_ += dy;
        if (!c->IsWindowed())
            continue;
        auto* w = static_cast<TWinControl*>(c);
        if (!w->handle_)
            continue;
        // A window out of sight before and after the scroll keeps its place; only its fields move,
        // and it is marked away until it comes into sight.
        if (!w->windowAway_ && !wasInSight && !inSight(c->left_, c->top_, c->width_, c->height_)) {
            w->windowAway_ = true;
            continue;
        }
        // A window that stays away and out of sight is not moved.
        if (w->windowAway_ && !inSight(c->left_, c->top_, c->width_, c->height_))
            continue;
        w->windowAway_ = false;
        const UINT flags = SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW |
                           SWP_NOCOPYBITS | SWP_DEFERERASE;
        if (batch)
            batch = DeferWindowPos(batch, w->handle_, nullptr, c->left_, c->top_, 0, 0, flags);
        else
            SetWindowPos(w->handle_, nullptr, c->left_, c->top_, 0, 0, flags);
    }
    if (batch)
        EndDeferWindowPos(batch);
    if (handle_)
        ScrollShownPixels(dx, dy, client);
}

void TWinControl::ScrollShownPixels(int dx, int dy, const RECT& client) {
    // The picture on the screen, the children's included (the device
    // context does not leave them out), moves with them; only what was not
    // on the screen before (the area coming into sight, parts that were
    // covered) is drawn again.
    // What still waits to be painted (a strip an earlier scroll uncovered,
    // when scrolls come faster than the painting) shows old pixels: those
    // move with the rest, so the waiting area moves too and is painted at
    // its new place.
    HRGN update = CreateRectRgn(0, 0, 0, 0);
    HRGN waiting = CreateRectRgn(0, 0, 0, 0);
    // GetUpdateRgn returns SIMPLEREGION or COMPLEXREGION when something still waits to be painted.
    const bool wasWaiting = waiting && GetUpdateRgn(handle_, waiting, FALSE) > NULLREGION;
    HDC dc = GetDCEx(handle_, nullptr, DCX_CACHE | DCX_CLIPSIBLINGS);
    // ScrollDC moves the client pixels and puts the uncovered area into update.
    const bool scrolled = update && dc && ScrollDC(dc, dx, dy, &client, &client, update, nullptr);
    if (dc)
        ReleaseDC(handle_, dc);
    if (scrolled && wasWaiting) {
        OffsetRgn(waiting, dx, dy);
        CombineRgn(update, update, waiting, RGN_OR);
    }
    if (waiting)
        DeleteObject(waiting);
    // If the pixels could not be moved, the whole window is drawn again; RDW_ALLCHILDREN lets the
    // child windows that came into sight repaint too.
    RedrawWindow(handle_, nullptr, scrolled ? update : nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    if (update)
        DeleteObject(update);
}

// Moves each child window left away to the position its fields hold.
void TWinControl::PlaceAwayChildren() {
    for (TControl* c : controls_) {
        if (!c->IsWindowed())
            continue;
        auto* w = static_cast<TWinControl*>(c);
        if (!w->windowAway_)
            continue;
        w->windowAway_ = false;
        if (w->handle_)
            SetWindowPos(w->handle_, nullptr, c->left_, c->top_, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void TWinControl::Resized() {
    // A larger client area may show children left away.
    PlaceAwayChildren();
    AlignControls();
    // Only a real change of the client size is reported.
    int w = ClientWidth(), h = ClientHeight();
    if (w == reportedWidth_ && h == reportedHeight_)
        return;
    reportedWidth_ = w;
    reportedHeight_ = h;
    if (OnResize)
        OnResize(this);
}

// Each visible windowless child is drawn in list order, clipped to its bounds and with the origin
// at its top-left corner, so Paint draws in the child's own coordinates. A graphic control's
// canvas first frees any device context it got itself, then borrows dc for the call.
void TWinControl::PaintControls(HDC dc) {
    for (TControl* c : controls_) {
        if (c->IsWindowed() || !c->visible_)
            continue;
        int saved = SaveDC(dc);
        IntersectClipRect(dc, c->left_, c->top_, c->left_ + c->width_, c->top_ + c->height_);
        POINT org{};
        GetViewportOrgEx(dc, &org);
        SetViewportOrgEx(dc, org.x + c->left_, org.y + c->top_, nullptr);
        SetBkMode(dc, TRANSPARENT);
        auto* g = dynamic_cast<TGraphicControl*>(c);
        if (g) {
            g->canvas_.FreeHandle();
            g->canvas_.SetHandle(dc);
        }
        std::exception_ptr failed;
        try {
            c->Paint(dc);
        } catch (...) {
            failed = std::current_exception();
        }
        if (g)
            g->canvas_.SetHandle(nullptr);
        RestoreDC(dc, saved);
        // A failing paint handler is reported; the other controls and the
        // end of the painting still happen.
        if (failed)
            Application->HandleException(failed);
    }
}

// Draws this control and its windowed descendants into dc at (x,y). A library-class control fills
// its background and paints itself; a system-class window prints itself through WM_PRINT, and its
// windowless children are drawn on top.
void TWinControl::PaintTo(HDC dc, int x, int y) {
    int saved = SaveDC(dc);
    OffsetViewportOrgEx(dc, x, y, nullptr);
    RECT r{0, 0, ClientWidth(), ClientHeight()};
    IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
    if (IsOwnClass()) {
        FillRect(dc, &r, BackgroundBrush());
        PaintWindow(dc);
    } else if (handle_) {
        SendMessageA(handle_, WM_PRINT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_ERASEBKGND);
        PaintControls(dc);
    }
    for (TControl* c : controls_) {
        if (!c->IsWindowed() || !c->visible_)
            continue;
        auto* w = static_cast<TWinControl*>(c);
        // The child's client area, inside its border.
        POINT at{c->left_, c->top_};
        if (w->handle_ && handle_) {
            at = {0, 0};
            MapWindowPoints(w->handle_, handle_, &at, 1);
        }
        w->PaintTo(dc, at.x, at.y);
    }
    RestoreDC(dc, saved);
}

bool TWinControl::HasGraphicChildren() const {
    for (TControl* c : controls_)
        if (!c->IsWindowed() && c->visible_)
            return true;
    return false;
}

// Takes a device context of the parent window and sets its origin and clip to this control's
// bounds; FreeHandle returns it.
void TControlCanvas::CreateHandle() {
    TWinControl* p = control_->Parent();
    if (!p || !p->Handle())
        throw Exception("Control '" + control_->Name + "' has no parent window");
    window_ = p->Handle();
    dc_ = GetDC(window_);
    SetViewportOrgEx(dc_, control_->Left(), control_->Top(), nullptr);
    IntersectClipRect(dc_, 0, 0, control_->Width(), control_->Height());
}

// A context borrowed by PaintControls has window_ null and is only forgotten, not released.
void TControlCanvas::FreeHandle() {
    if (window_) {
        ReleaseDC(window_, dc_);
        window_ = nullptr;
    }
    dc_ = nullptr;
}

void TWinControl::PaintWindow(HDC dc) {
    PaintControls(dc);
}

// PaintFace runs inside a saved state, so what it changes in dc does not reach the children's
// painting.
void TCustomControl::PaintWindow(HDC dc) {
    int saved = SaveDC(dc);
    PaintFace(dc);
    RestoreDC(dc, saved);
    PaintControls(dc);
}

// Asks the window with WM_GETDLGCODE, passing a made-up key-down message for the key.
bool TWinControl::WantsKey(WORD key) {
    if (!handle_)
        return false;
    MSG msg{handle_, WM_KEYDOWN, key, 0, 0, {0, 0}};
    LRESULT code = SendMessageA(handle_, WM_GETDLGCODE, key, reinterpret_cast<LPARAM>(&msg));
    if (code & DLGC_WANTALLKEYS)
        return true;
    if (key == VK_TAB && (code & DLGC_WANTTAB))
        return true;
    if ((key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN) &&
        (code & DLGC_WANTARROWS))
        return true;
    return false;
}

void TWinControl::KeyDown(WORD& Key, TShiftState Shift) {
    if (OnKeyDown)
        OnKeyDown(this, Key, Shift);
}

void TWinControl::KeyUp(WORD& Key, TShiftState Shift) {
    if (OnKeyUp)
        OnKeyUp(this, Key, Shift);
}

void TWinControl::KeyPress(char& Key) {
    if (OnKeyPress)
        OnKeyPress(this, Key);
}

// Exceptions from message handling go to the application handler and the message result is still
// returned. At WM_NCDESTROY, the last message of a window, the map entry is removed and the
// control forgets its handle, so it knows the window is gone even when the system destroyed it.
LRESULT CALLBACK TWinControl::StdWndProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    TWinControl* c = FindControl(h);
    if (!c) {
        if (!tlsCreating)
            return DefWindowProcA(h, msg, w, l);
        c = tlsCreating;
        tlsCreating = nullptr;
        Attach(h, c);
    }
    TMessage m{msg, w, l, 0};
    try {
        c->WndProc(m);
    } catch (...) {
        Application->HandleException(std::current_exception());
    }
    if (msg == WM_NCDESTROY && FindControl(h) == c) {
        Detach(h);
        c->handle_ = nullptr;
        c->oldProc_ = nullptr;
    }
    return m.Result;
}

// Routes each message: mouse input goes to a drag, a windowless child or this control; keys go
// through the form's preview; notifications are sent back to the child windows that sent them;
// painting and sizing are handled here for library-class windows.
void TWinControl::WndProc(TMessage& m) {
    if (IsMouseMessage(m.Msg) && m.Msg != WM_MOUSEWHEEL) {
        POINT p{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)};
        // While a drag uses this window, every mouse message goes to the drag.
        if (DragActiveIn(handle_)) {
            POINT screen = p;
            ::ClientToScreen(handle_, &screen);
            DragMouse(m.Msg, screen);
            m.Result = 0;
            return;
        }
        if (m.Msg == WM_MOUSEMOVE) {
            // The hint follows the capture holder while it has one; otherwise it follows the child
            // under the cursor, disabled ones included.
            TControl* over = captureControl_ ? captureControl_ : ControlAtPos(p, true);
            Application->HintMouseMove(over ? over : this, handle_);
        } else {
            Application->CancelHint();
        }
        // While the window itself holds the capture (its own press, or
        // SetMouseCapture), its windowless children get nothing.
        TControl* target = captureControl_;
        if (!target && GetCapture() != handle_)
            target = ControlAtPos(p);
        if (target) {
            bool down = m.Msg == WM_LBUTTONDOWN || m.Msg == WM_LBUTTONDBLCLK ||
                        m.Msg == WM_RBUTTONDOWN || m.Msg == WM_MBUTTONDOWN;
            bool up = m.Msg == WM_LBUTTONUP || m.Msg == WM_RBUTTONUP || m.Msg == WM_MBUTTONUP;
            // A press over a windowless child gives it the capture through this window until a
            // release finds no button still down in WParam.
            if (down && !captureControl_) {
                captureControl_ = target;
                if (GetCapture() != handle_)
                    SetCapture(handle_);
            }
            target->HandleMouseMessage(m, p.x - target->left_, p.y - target->top_);
            if (up && captureControl_ == target &&
                !(m.WParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON))) {
                captureControl_ = nullptr;
                if (GetCapture() == handle_)
                    ReleaseCapture();
            }
            m.Result = 0;
            // The right button's release over a windowless control still
            // makes the context-menu message, which opens its popup menu.
            if (m.Msg == WM_RBUTTONUP)
                Dispatch(m);
            return;
        }
        HandleMouseMessage(m, p.x, p.y);
        // HandleMouseMessage may have started a drag in automatic mode; the message then goes no
        // further.
        if (Dragging())
            return; // the press started a drag of this window
        Dispatch(m);
        return;
    }
    switch (m.Msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP: {
        bool down = m.Msg == WM_KEYDOWN || m.Msg == WM_SYSKEYDOWN;
        WORD key = static_cast<WORD>(m.WParam);
        TShiftState shift = KeyboardShiftState();
        TForm* f = GetParentForm();
        // With KeyPreview the form sees the key first; a handler that sets Key to 0 swallows it,
        // and a changed key is passed on.
        if (f && f != this && f->KeyPreview) {
            if (down)
                f->KeyDown(key, shift);
            else
                f->KeyUp(key, shift);
            if (key == 0)
                return;
        }
        if (down)
            KeyDown(key, shift);
        else
            KeyUp(key, shift);
        if (key == 0)
            return;
        m.WParam = key;
        Dispatch(m);
        return;
    }
    case WM_CHAR: {
        char key = static_cast<char>(m.WParam);
        TForm* f = GetParentForm();
        if (f && f != this && f->KeyPreview) {
            f->KeyPress(key);
            if (key == 0)
                return;
        }
        KeyPress(key);
        if (key == 0)
            return;
        // Going through unsigned char keeps characters above 127 from turning negative when
        // widened.
        m.WParam = static_cast<unsigned char>(key);
        Dispatch(m);
        return;
    }
    // The window takes the focus first, then the form records it as active, then OnEnter runs
    // through CM_ENTER.
    case WM_SETFOCUS: {
        Dispatch(m);
        TForm* f = GetParentForm();
        if (f && f != this)
            f->SetActiveControl(this);
        Perform(CM_ENTER);
        return;
    }
    case WM_KILLFOCUS: {
        Dispatch(m);
        HWND to = reinterpret_cast<HWND>(m.WParam);
        // OnExit runs only when the focus moves to a window under the same top-level window, not
        // when it leaves for another top-level window or for no window.
        if (to && handle_ && GetAncestor(to, GA_ROOT) == GetAncestor(handle_, GA_ROOT))
            Perform(CM_EXIT);
        return;
    }
    case WM_MOUSEWHEEL: {
        if (!tlsInWheel) {
            tlsInWheel = true;
            try {
                // The form gets the wheel first through CM_MOUSEWHEEL; the flag is cleared before
                // the exception is thrown on.
                if (TForm* f = GetParentForm())
                    f->Perform(CM_MOUSEWHEEL, m.WParam, m.LParam);
                Dispatch(m);
            } catch (...) {
                tlsInWheel = false;
                throw;
            }
            tlsInWheel = false;
        } else {
            Dispatch(m);
        }
        return;
    }
    case WM_SETCURSOR: {
        // A cursor set on Screen overrides every control's own cursor.
        if (Screen && Screen->Cursor() != crDefault) {
            ::SetCursor(CursorHandle(Screen->Cursor()));
            m.Result = TRUE;
            return;
        }
        // In this window's client area the cursor of the windowless child under the pointer wins
        // over the window's own cursor.
        if (LOWORD(m.LParam) == HTCLIENT && reinterpret_cast<HWND>(m.WParam) == handle_) {
            POINT p;
            GetCursorPos(&p);
            ::ScreenToClient(handle_, &p);
            TControl* c = ControlAtPos(p, true);
            TCursor cur = c && c->cursor_ != crDefault ? c->cursor_ : cursor_;
            if (cur != crDefault) {
                ::SetCursor(CursorHandle(cur));
                m.Result = TRUE;
                return;
            }
        }
        Dispatch(m);
        return;
    }
    case WM_CONTEXTMENU: {
        POINT sp{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)};
        // (-1,-1) marks a menu opened from the keyboard; the menu then opens at the centre of the
        // client area.
        if (sp.x == -1 && sp.y == -1)
            sp = ClientToScreen({ClientWidth() / 2, ClientHeight() / 2});
        POINT cp = ScreenToClient(sp);
        if (TControl* c = ControlAtPos(cp, false); c && c->PopupMenu) {
            c->DoContextPopup(sp);
            return;
        }
        if (PopupMenu) {
            DoContextPopup(sp);
            return;
        }
        Dispatch(m);
        return;
    }
    case WM_COMMAND:
        // A child window's command carries its handle in lParam and is sent back to it as
        // CN_COMMAND. A zero lParam with notification code 0 is a menu command, and
        // TMenuItem::DispatchCommand gets the first try at it.
        if (m.LParam) {
            if (TWinControl* child = FindControl(reinterpret_cast<HWND>(m.LParam));
                child && child != this) {
                m.Result = child->Perform(CN_COMMAND, m.WParam, m.LParam);
                return;
            }
        } else if (HIWORD(m.WParam) == 0 && TMenuItem::DispatchCommand(LOWORD(m.WParam))) {
            return;
        }
        Dispatch(m);
        return;
    case WM_NOTIFY: {
        auto* hdr = reinterpret_cast<NMHDR*>(m.LParam);
        // The sending window's control gets the notification back as CN_NOTIFY.
        if (TWinControl* child = FindControl(hdr->hwndFrom); child && child != this) {
            m.Result = child->Perform(CN_NOTIFY, m.WParam, m.LParam);
            return;
        }
        Dispatch(m);
        return;
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
        if (m.LParam) {
            if (TWinControl* child = FindControl(reinterpret_cast<HWND>(m.LParam));
                child && child != this) {
                m.Result = child->Perform(CN_BASE + m.Msg, m.WParam, m.LParam);
                return;
            }
        }
        Dispatch(m);
        return;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC:
        // A nonzero result is the child's brush; a zero one leaves the message to this window's
        // Dispatch.
        if (TWinControl* child = FindControl(reinterpret_cast<HWND>(m.LParam));
            child && child != this) {
            m.Result = child->Perform(CN_BASE + m.Msg, m.WParam, m.LParam);
            if (m.Result)
                return;
        }
        Dispatch(m);
        return;
    case WM_DRAWITEM: {
        auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(m.LParam);
        // Menu items have no child window to send the message back to.
        if (dis->CtlType != ODT_MENU) {
            if (TWinControl* child = FindControl(dis->hwndItem); child && child != this) {
                m.Result = child->Perform(CN_DRAWITEM, m.WParam, m.LParam);
                return;
            }
        }
        Dispatch(m);
        return;
    }
    case WM_INITMENUPOPUP:
        TMenuItem::DispatchPopup(reinterpret_cast<HMENU>(m.WParam));
        Dispatch(m);
        return;
    case WM_MOUSELEAVE:
        Application->HintMouseLeave(handle_);
        Dispatch(m);
        return;
    case WM_CAPTURECHANGED:
        // Losing the capture to this same window loses nothing. Otherwise a drag here is
        // cancelled, and the windowless holder, or this control if it was pressed, forgets its
        // press and is told, so the later release makes no Click.
        if (reinterpret_cast<HWND>(m.LParam) == handle_) {
            Dispatch(m);
            return;
        }
        if (DragActiveIn(handle_))
            CancelDrag();
        if (captureControl_) {
            TControl* c = captureControl_;
            c->pressed_ = false;
            captureControl_ = nullptr;
            c->MouseCaptureLost();
        } else if (pressed_) {
            pressed_ = false;
            MouseCaptureLost();
        }
        Dispatch(m);
        return;
    case WM_ERASEBKGND:
        // The background is filled with the control's colour brush; a result of 1 tells the system
        // it is erased.
        if (IsOwnClass()) {
            RECT r;
            GetClientRect(handle_, &r);
            FillRect(reinterpret_cast<HDC>(m.WParam), &r, BackgroundBrush());
            m.Result = 1;
            return;
        }
        break;
    case WM_PAINT:
        if (IsOwnClass()) {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(handle_, &ps);
            PaintWindow(dc);
            EndPaint(handle_, &ps);
            return;
        }
        if (m.WParam == 0 && HasGraphicChildren()) {
            // A standard control (a group box) paints itself into the given
            // device context; its windowless children come on top.
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(handle_, &ps);
            m.WParam = reinterpret_cast<WPARAM>(dc);
            Dispatch(m);
            PaintControls(dc);
            EndPaint(handle_, &ps);
            m.WParam = 0;
            return;
        }
        break;
    case WM_SIZE:
    case WM_MOVE:
        Dispatch(m);
        // A minimised window keeps its normal bounds, and its controls stay
        // as they are until it is restored.
        if (IsIconic(handle_))
            return;
        // The fields follow the window; Resized runs only for WM_SIZE.
        UpdateBoundsFromWindow();
        if (m.Msg == WM_SIZE)
            Resized();
        return;
    default:
        break;
    }
    Dispatch(m);
}

// Library messages in the CN_ and CM_ ranges that nothing here handles are answered 0 and never
// reach the window procedure.
void TWinControl::Dispatch(TMessage& m) {
    switch (m.Msg) {
    case CM_ENTER:
        if (OnEnter)
            OnEnter(this);
        return;
    case CM_EXIT:
        if (OnExit)
            OnExit(this);
        return;
    case CN_CTLCOLOREDIT:
    case CN_CTLCOLORSTATIC:
    case CN_CTLCOLORBTN:
    case CN_CTLCOLORLISTBOX:
        m.Result = CtlColor(reinterpret_cast<HDC>(m.WParam));
        return;
    default:
        break;
    }
    if ((m.Msg >= CN_BASE && m.Msg < CN_BASE + 0x400) ||
        (m.Msg >= CM_BASE && m.Msg < CM_BASE + 0x100)) {
        m.Result = 0;
        return;
    }
    DefaultHandler(m);
}

// A subclassed system window goes to its original procedure, a library-class window to
// DefWindowProcA, and a control without a window answers 0.
void TWinControl::DefaultHandler(TMessage& m) {
    if (!handle_) {
        m.Result = 0;
        return;
    }
    if (oldProc_)
        m.Result = CallWindowProcA(oldProc_, handle_, m.Msg, m.WParam, m.LParam);
    else
        m.Result = DefWindowProcA(handle_, m.Msg, m.WParam, m.LParam);
}

} // namespace forms
