// Controls: the base of everything visible. TControl holds bounds, caption,
// font, colour, alignment, events; TWinControl owns a window (its own window
// class or a subclassed standard control) and hosts child controls;
// TGraphicControl has no window and is painted and hit-tested by its parent.
#pragma once

#include "forms/Classes.h"
#include "forms/Graphics.h"

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace forms {

class TWinControl;
class TPopupMenu;
class TForm;

// The library's own messages stay out of the WM_USER range, which belongs to
// the program. CM_MOUSEWHEEL (0xB043) is the wheel notification given to a
// form's Dispatch; CN_xxx are notifications reflected from the parent window
// to the control they concern (CN_BASE + the original message number).
constexpr UINT CM_BASE = 0xB000;
constexpr UINT CM_ENTER = CM_BASE + 10;
constexpr UINT CM_EXIT = CM_BASE + 11;
constexpr UINT CM_MOUSEWHEEL = 0xB043;
constexpr UINT CN_BASE = 0xBC00;
constexpr UINT CN_COMMAND = CN_BASE + WM_COMMAND;
constexpr UINT CN_NOTIFY = CN_BASE + WM_NOTIFY;
constexpr UINT CN_HSCROLL = CN_BASE + WM_HSCROLL;
constexpr UINT CN_VSCROLL = CN_BASE + WM_VSCROLL;
constexpr UINT CN_DRAWITEM = CN_BASE + WM_DRAWITEM;
constexpr UINT CN_CTLCOLOREDIT = CN_BASE + WM_CTLCOLOREDIT;
constexpr UINT CN_CTLCOLORLISTBOX = CN_BASE + WM_CTLCOLORLISTBOX;
constexpr UINT CN_CTLCOLORBTN = CN_BASE + WM_CTLCOLORBTN;
constexpr UINT CN_CTLCOLORSTATIC = CN_BASE + WM_CTLCOLORSTATIC;

// Controls are drawn in the Windows 95 look (thin 3-D edges, flat scroll
// arrows); controls that lay out by the look read this.
constexpr bool NewStyleControls = true;

struct TMessage {
    UINT Msg = 0;
    WPARAM WParam = 0;
    LPARAM LParam = 0;
    LRESULT Result = 0;
};

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
enum TMouseButton { mbLeft, mbRight, mbMiddle };
enum TShiftFlag : unsigned {
    ssShift = 1,
    ssAlt = 2,
    ssCtrl = 4,
    ssLeft = 8,
    ssRight = 16,
    ssMiddle = 32,
    ssDouble = 64
};
using TShiftState = unsigned;
enum TDragMode { dmManual, dmAutomatic };
enum TDragState { dsDragEnter, dsDragLeave, dsDragMove };

// The shift state now (keyboard and mouse buttons).
TShiftState KeyboardShiftState();

using TMouseEvent =
    std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TKeyEvent = std::function<void(TObject* Sender, WORD& Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TObject* Sender, char& Key)>;
// Source is the control being dragged; X, Y are client coordinates of Sender.
using TDragOverEvent = std::function<void(TObject* Sender, TObject* Source, int X, int Y,
                                          TDragState State, bool& Accept)>;
using TDragDropEvent = std::function<void(TObject* Sender, TObject* Source, int X, int Y)>;

class TControl : public TComponent {
public:
    explicit TControl(TComponent* AOwner);
    ~TControl() override;

    TWinControl* Parent() const { return parent_; }
    virtual void SetParent(TWinControl* p);

    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    void SetLeft(int v) { SetBounds(v, top_, width_, height_); }
    void SetTop(int v) { SetBounds(left_, v, width_, height_); }
    void SetWidth(int v) { SetBounds(left_, top_, v, height_); }
    void SetHeight(int v) { SetBounds(left_, top_, width_, v); }
    virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
    RECT BoundsRect() const { return {left_, top_, left_ + width_, top_ + height_}; }
    virtual int ClientWidth() const { return width_; }
    virtual int ClientHeight() const { return height_; }
    void SetClientWidth(int w) { SetClientSize(w, ClientHeight()); }
    void SetClientHeight(int h) { SetClientSize(ClientWidth(), h); }
    virtual void SetClientSize(int w, int h);
    RECT ClientRect() const { return {0, 0, ClientWidth(), ClientHeight()}; }

    bool Visible() const { return visible_; }
    virtual void SetVisible(bool v);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    // Visible here and in every parent up to a shown window.
    virtual bool Showing() const;
    // A window disabled from outside (a modal loop, EnableWindow) reads as
    // disabled too.
    virtual bool Enabled() const { return enabled_; }
    virtual void SetEnabled(bool e);

    std::string Caption() const { return GetText(); }
    void SetCaption(const std::string& s) { SetText(s); }
    std::string Text() const { return GetText(); }
    virtual void SetText(const std::string& s);
    virtual std::string GetText() const { return caption_; }

    TFont* Font() { return &font_; }
    const TFont* Font() const { return &font_; }
    bool ParentFont() const { return parentFont_; }
    void SetParentFont(bool v);
    TColor Color() const { return color_; }
    virtual void SetColor(TColor c);
    bool ParentColor() const { return parentColor_; }
    void SetParentColor(bool v);

    TAlign Align() const { return align_; }
    void SetAlign(TAlign a);
    TCursor Cursor() const { return cursor_; }
    void SetCursor(TCursor c) { cursor_ = c; }

    // The hint shows after the mouse rests on the control when ShowHint is
    // set, or when ParentShowHint is set and the parent shows hints. Text
    // after a '|' is not shown.
    std::string Hint;
    bool ShowHint = false;
    bool ParentShowHint = true;
    bool HintsEnabled() const;
    TPopupMenu* PopupMenu = nullptr;
    // Dragging between controls. In automatic mode a left press starts the
    // drag at once (instead of the press and the click); the pointer then
    // shows DragCursor over a control whose OnDragOver accepts and crNo
    // elsewhere, and the release over an accepting control raises its
    // OnDragDrop with this control as Source. Esc, a right click or the
    // loss of the mouse capture cancels.
    TDragMode DragMode = dmManual;
    TCursor DragCursor = crDrag;
    TDragOverEvent OnDragOver;
    TDragDropEvent OnDragDrop;
    // Starts a drag of this control: at once, or once the pointer has moved
    // Threshold pixels with the button held.
    void BeginDrag(bool Immediate, int Threshold = 5);
    // Ends the drag of this control, dropping on the control under the
    // pointer when Drop is set and it accepted.
    void EndDrag(bool Drop);
    bool Dragging() const;
    // Drag events of this control as a target; the defaults raise
    // OnDragOver (Accept starts true when there is a handler, else false)
    // and OnDragDrop.
    virtual void DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept);
    virtual void DragDrop(TObject* Source, int X, int Y);

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TMouseMoveEvent OnMouseMove;
    TNotifyEvent OnResize;

    // Runs the click behaviour (OnClick), as a mouse click does.
    virtual void Click();
    virtual void DblClick();
    virtual void Invalidate();
    void Repaint();
    void Refresh() { Repaint(); }
    void BringToFront();

    POINT ScreenToClient(POINT p) const;
    POINT ClientToScreen(POINT p) const;
    // The form this control is on (the control itself for a form).
    TForm* GetParentForm() const;
    virtual bool IsWindowed() const { return false; }

    // Message handling: every message of the control passes through
    // Dispatch; an override handles its own numbers and hands the rest to the
    // inherited Dispatch, which ends in DefaultHandler.
    virtual void Dispatch(TMessage& m);
    virtual void DefaultHandler(TMessage& m);
    // Sends a message to the control through its Dispatch (windowless too).
    LRESULT Perform(UINT msg, WPARAM w = 0, LPARAM l = 0);

    // Mouse handling, called with client coordinates of this control.
    virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void MouseMove(TShiftState Shift, int X, int Y);
    virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
    // The mouse is captured by this control (press until release).
    bool MouseCapture() const;
    void SetMouseCapture(bool v);

    // Painting of windowless controls, onto the parent's device context
    // with the origin moved to the control's top-left corner.
    virtual void Paint(HDC dc) {}

protected:
    friend class TWinControl;
    virtual void FontChanged();
    virtual void ColorChanged() { Invalidate(); }
    virtual void BoundsChanged() {}
    virtual void VisibleChanged();
    virtual void EnabledChanged() { Invalidate(); }
    virtual void TextChanged() { Invalidate(); }
    virtual void ParentFontChanged();
    virtual void ParentColorChanged();
    // The press of this control lost the mouse capture (before its release).
    virtual void MouseCaptureLost() {}
    void StartDrag(POINT screen, bool immediate, int threshold);
    void RequestAlign();
    // Whether mouse presses on this control turn into clicks (controls that
    // report clicks through their own notifications answer false).
    virtual bool ClicksFromMouse() const { return true; }
    void HandleMouseMessage(TMessage& m, int x, int y);
    void DoContextPopup(POINT screen);

    TWinControl* parent_ = nullptr;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    bool visible_ = true;
    bool enabled_ = true;
    std::string caption_;
    TFont font_;
    bool parentFont_ = true;
    bool parentColor_ = false;
    bool settingParentFont_ = false;
    TColor color_ = clBtnFace;
    TAlign align_ = alNone;
    TCursor cursor_ = crDefault;
    bool pressed_ = false;
};

// The canvas of a windowless control: while the control paints, the parent's
// device context with the origin at the control's corner; at other times a
// device context of the parent window clipped to the control, kept until the
// next painting.
class TControlCanvas : public TCanvas {
public:
    explicit TControlCanvas(TControl* control) : control_(control) {}
    ~TControlCanvas() override { FreeHandle(); }
    void FreeHandle();

protected:
    void CreateHandle() override;

private:
    TControl* control_;
    HWND window_ = nullptr;
};

// A control without a window of its own.
class TGraphicControl : public TControl {
public:
    explicit TGraphicControl(TComponent* AOwner) : TControl(AOwner), canvas_(this) {}
    TCanvas* Canvas() { return &canvas_; }

protected:
    friend class TWinControl;
    TControlCanvas canvas_;
};

struct TCreateParams {
    std::string WinClassName;
    std::string Caption;
    DWORD Style = 0;
    DWORD ExStyle = 0;
    int X = 0, Y = 0, Width = 0, Height = 0;
    HWND WndParent = nullptr;
    // The window class is a system one (BUTTON, EDIT, ...): the window is
    // subclassed after creation instead of using the library's procedure.
    bool SystemClass = false;
};

class TWinControl : public TControl {
public:
    explicit TWinControl(TComponent* AOwner);
    ~TWinControl() override;

    void SetParent(TWinControl* p) override;
    bool IsWindowed() const override { return true; }
    // The window, made now if it doesn't exist yet (its parent's too).
    HWND Handle();
    HWND Handle() const { return handle_; }
    bool HandleAllocated() const { return handle_ != nullptr; }
    void HandleNeeded();
    // Destroys and makes the window again (keeps the object and its children).
    void RecreateWnd();

    int ControlCount() const { return static_cast<int>(controls_.size()); }
    TControl* Controls(int i) const { return controls_.at(i); }
    int ClientWidth() const override;
    int ClientHeight() const override;
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    // Moves the control to (left, top) and shows it: what SetBounds and
    // SetVisible(true) do, a hidden window moved and shown in one step.
    void ShowAt(int ALeft, int ATop);
    std::string GetText() const override;
    void SetText(const std::string& s) override;
    void Invalidate() override;
    bool Showing() const override;
    bool Enabled() const override;

    bool TabStop = false;
    bool Focused() const;
    // The focus is on this window or on one inside it.
    bool ContainsFocus() const;
    bool CanFocus() const;
    virtual void SetFocus();

    TKeyEvent OnKeyDown;
    TKeyEvent OnKeyUp;
    TKeyPressEvent OnKeyPress;
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;

    // The child control at a point of the client area: a windowless child
    // (topmost first, enabled only) or null.
    TControl* ControlAtPos(POINT p, bool allowDisabled = false) const;
    void AlignControls();
    // Paints the client area and every child into dc with the client's
    // top-left corner at (x, y) (own window classes fully; standard controls
    // as they print themselves).
    void PaintTo(HDC dc, int x, int y);
    // Moves every child by (dx, dy) (scrolling).
    void ScrollBy(int dx, int dy);
    // A child was added, removed, moved, sized, shown or hidden.
    virtual void ChildrenChanged() {}

    void Dispatch(TMessage& m) override;
    void DefaultHandler(TMessage& m) override;

    // The control object of a window (this library's), or null.
    static TWinControl* FindControl(HWND h);
    // The library's window procedure.
    static LRESULT CALLBACK StdWndProc(HWND h, UINT msg, WPARAM w, LPARAM l);

    // Key handling: overridable steps; the defaults raise the events.
    virtual void KeyDown(WORD& Key, TShiftState Shift);
    virtual void KeyUp(WORD& Key, TShiftState Shift);
    virtual void KeyPress(char& Key);
    // Wants the key itself (Enter, Esc, Tab, arrows) instead of the form's
    // dialog handling.
    virtual bool WantsKey(WORD key);

protected:
    friend class TControl;
    virtual void CreateParams(TCreateParams& p);
    virtual void CreateWnd();
    void CreateHandle();
    void DestroyHandle();
    // Runs after the window exists: push stored state into it.
    virtual void InitWnd();
    virtual void WndProc(TMessage& m);
    // Paints the client area (own window classes); the default fills the
    // background and paints the windowless children.
    virtual void PaintWindow(HDC dc);
    void PaintControls(HDC dc);
    bool HasGraphicChildren() const;
    void FontChanged() override;
    void ColorChanged() override;
    void VisibleChanged() override;
    void EnabledChanged() override;
    // Hands a focus on or inside this control to its form (before the control
    // is disabled or hidden).
    void RemoveFocus();
    void InsertControl(TControl* c);
    void RemoveControl(TControl* c);
    // The brush and colours for WM_CTLCOLORxxx of this control.
    LRESULT CtlColor(HDC dc);
    HBRUSH BackgroundBrush();
    virtual void Resized();
    void UpdateBoundsFromWindow();
    bool IsOwnClass() const { return oldProc_ == nullptr; }

    HWND handle_ = nullptr;
    WNDPROC oldProc_ = nullptr;
    std::vector<TControl*> controls_;
    HBRUSH brush_ = nullptr;
    TControl* captureControl_ = nullptr;
    TControl* mouseControl_ = nullptr;
    bool aligning_ = false;
    bool destroying_ = false;
    int reportedWidth_ = -1, reportedHeight_ = -1;
    // A child window that a scroll left outside this control's client area
    // (and that was outside it before) is not moved: it stays where it was,
    // out of sight, until a scroll, a resize or its own new bounds bring it
    // back. Its fields hold the place it has in the scrolled area.
    bool windowAway_ = false;
    // Moves every child window left away to the place its fields give.
    void PlaceAwayChildren();
    // The shown pixels of the client area moved by (dx, dy) after a scroll.
    void ScrollShownPixels(int dx, int dy, const RECT& client);

private:
    static void Attach(HWND h, TWinControl* c);
};

// A control with its own window and its own painting.
class TCustomControl : public TWinControl {
public:
    explicit TCustomControl(TComponent* AOwner) : TWinControl(AOwner) {}

protected:
    void PaintWindow(HDC dc) override;
    // Paints the control's own face; background and children are done.
    virtual void PaintFace(HDC dc) {}
};

// Cancels the drag between controls in progress (Esc does it); false when
// there is none.
bool CancelDragging();

// Runs an event handler with the library's exception display around it.
void GuardedCall(const std::function<void()>& f);

// Registers one of the library's own window classes (once), whose windows
// all go through TWinControl's window procedure.
void RegisterLibraryClass(const char* name, HICON icon);

} // namespace forms
