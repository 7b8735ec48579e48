/*
 * Implements a numeric spin field in three layers. A flat speed button repeats its click while
 * held, waiting InitRepeatPause for the first repeat and RepeatPause between later ones, and can
 * draw a focus rectangle. A spin button stacks two of these as up and down halves, passes their
 * clicks to OnUpClick and OnDownClick, and moves the focus mark between them on arrow keys and
 * focus messages. The spin edit is an edit control with a spin button on its right edge. Its
 * clicks and arrow keys add or subtract Increment, reading the value strips the text to digits,
 * and leaving the field clamps the value to MinValue..MaxValue.
 */
#include "ui/Cspin.h"

#include "forms/Seams.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

using namespace forms;

// ---------------------------------------------------------------------------
// TTimerSpeedButton

TTimerSpeedButton::TTimerSpeedButton(TComponent* AOwner) : TSpeedButton(AOwner) {
    SetFlat(true);
}

void TTimerSpeedButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TSpeedButton::MouseDown(Button, Shift, X, Y);
    // One timer is made on the first press and reused; it is disabled while its interval is set,
    // then enabled so that the first repeat waits InitRepeatPause.
    if (TimeBtnState & tbAllowTimer) {
        if (!repeatTimer_)
            repeatTimer_ = new TTimer(this);
        repeatTimer_->OnTimer = Bind(this, &TTimerSpeedButton::TimerExpired);
        repeatTimer_->SetEnabled(false);
        repeatTimer_->SetInterval(InitRepeatPause);
        repeatTimer_->SetEnabled(true);
    }
}

void TTimerSpeedButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TSpeedButton::MouseUp(Button, Shift, X, Y);
    if (repeatTimer_)
        repeatTimer_->SetEnabled(false);
}

// After the first tick, the interval drops to RepeatPause; a click fires only while the button is
// still down and holds the mouse capture, so releasing or losing the capture stops the repeats.
void TTimerSpeedButton::TimerExpired(TObject*) {
    if (repeatTimer_)
        repeatTimer_->SetInterval(RepeatPause);
    if (State() == bsDown && MouseCapture())
        Click();
}

void TTimerSpeedButton::Paint(HDC dc) {
    TSpeedButton::Paint(dc);
    // The rectangle sits 3 px inside the face and moves 1 px down and right while pressed, with
    // the sunken face.
    if (TimeBtnState & tbFocusRect) {
        RECT r = ClientRect();
        InflateRect(&r, -3, -3);
        if (State() == bsDown)
            OffsetRect(&r, 1, 1);
        DrawFocusRect(dc, &r);
    }
}

// ---------------------------------------------------------------------------
// TCSpinButton

namespace {
void LoadOwnGlyph(TBitmap* glyph, const char* name) {
    glyph->LoadFromResourceName(GetModuleHandleA(nullptr), name);
}
} // namespace

TCSpinButton::TCSpinButton(TComponent* AOwner) : TWinControl(AOwner) {
    width_ = 20;
    height_ = 25;
    upButton_ = CreateButton();
    downButton_ = CreateButton();
    LoadOwnGlyph(upButton_->Glyph(), "SpinUp");
    LoadOwnGlyph(downButton_->Glyph(), "SpinDown");
    // The up half carries the focus mark at first; Loaded fits both halves to the default 20 x 25.
    focusedButton_ = upButton_;
    Loaded();
}

TTimerSpeedButton* TCSpinButton::CreateButton() {
    auto* b = new TTimerSpeedButton(this);
    b->OnClick = Bind(this, &TCSpinButton::BtnClick);
    b->OnMouseDown = Bind(this, &TCSpinButton::BtnMouseDown);
    b->TimeBtnState = TTimerSpeedButton::tbAllowTimer;
    b->SetParent(this);
    return b;
}

void TCSpinButton::SetUpGlyph(const TBitmap* Value) {
    if (Value)
        upButton_->Glyph()->Assign(Value);
    else
        LoadOwnGlyph(upButton_->Glyph(), "SpinUp");
}

void TCSpinButton::SetDownGlyph(const TBitmap* Value) {
    if (Value)
        downButton_->Glyph()->Assign(Value);
    else
        LoadOwnGlyph(downButton_->Glyph(), "SpinDown");
}

// Until both buttons exist, the sizes pass through unchanged. Example: W 10 and H 25 give W 15, an
// up half of 15 x 12 at the top and a down half from y 11 with height 14, so the two borders share
// one pixel row.
void TCSpinButton::AdjustSize(int& W, int& H) {
    if (!upButton_ || !downButton_)
        return;
    W = std::max(W, 15);
    upButton_->SetBounds(0, 0, W, H / 2);
    downButton_->SetBounds(0, upButton_->Height() - 1, W, H - upButton_->Height() + 1);
}

void TCSpinButton::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    AdjustSize(AWidth, AHeight);
    TWinControl::SetBounds(ALeft, ATop, AWidth, AHeight);
}

// The fitted size is applied through the base SetBounds only when it differs, since AdjustSize has
// already run.
void TCSpinButton::Loaded() {
    int w = width_, h = height_;
    AdjustSize(w, h);
    if (w != width_ || h != height_)
        TWinControl::SetBounds(left_, top_, w, h);
}

void TCSpinButton::Resized() {
    Loaded();
    TWinControl::Resized();
}

// Only the left button moves the focus mark; the keyboard focus then goes to FocusControl when it
// can take it, else to the spin button itself.
void TCSpinButton::BtnMouseDown(TObject* Sender, TMouseButton Button, TShiftState, int, int) {
    if (Button != mbLeft)
        return;
    SetFocusBtn(static_cast<TTimerSpeedButton*>(Sender));
    if (FocusControl) {
        if (FocusControl->TabStop && FocusControl->CanFocus() && !FocusControl->Focused())
            FocusControl->SetFocus();
    } else if (TabStop && CanFocus() && !Focused()) {
        SetFocus();
    }
}

void TCSpinButton::BtnClick(TObject* Sender) {
    if (Sender == upButton_) {
        if (OnUpClick)
            OnUpClick(this);
    } else if (OnDownClick) {
        OnDownClick(this);
    }
}

// The mark moves only on a focusable tab stop; the rectangle is drawn at once only while this
// control is focused, otherwise WM_SETFOCUS draws it later.
void TCSpinButton::SetFocusBtn(TTimerSpeedButton* Btn) {
    if (!TabStop || !CanFocus() || Btn == focusedButton_)
        return;
    focusedButton_->TimeBtnState &= ~TTimerSpeedButton::tbFocusRect;
    focusedButton_ = Btn;
    if (Focused()) {
        focusedButton_->TimeBtnState |= TTimerSpeedButton::tbFocusRect;
        Invalidate();
    }
}

// Up and Down move the mark to that half before clicking it; the base handler still sees every
// key.
void TCSpinButton::KeyDown(WORD& Key, TShiftState Shift) {
    switch (Key) {
    case VK_SPACE:
        focusedButton_->Click();
        break;
    case VK_UP:
        SetFocusBtn(upButton_);
        upButton_->Click();
        break;
    case VK_DOWN:
        SetFocusBtn(downButton_);
        downButton_->Click();
        break;
    default:
        break;
    }
    TWinControl::KeyDown(Key, Shift);
}

bool TCSpinButton::WantsKey(WORD key) {
    return key == VK_UP || key == VK_DOWN || key == VK_LEFT || key == VK_RIGHT;
}

// Asking for the arrow keys keeps the dialog from using them to move between controls.
void TCSpinButton::Dispatch(TMessage& m) {
    switch (m.Msg) {
    case WM_GETDLGCODE:
        m.Result = DLGC_WANTARROWS;
        return;
    case WM_SETFOCUS:
        focusedButton_->TimeBtnState |= TTimerSpeedButton::tbFocusRect;
        focusedButton_->Invalidate();
        break;
    case WM_KILLFOCUS:
        focusedButton_->TimeBtnState &= ~TTimerSpeedButton::tbFocusRect;
        focusedButton_->Invalidate();
        break;
    default:
        break;
    }
    TWinControl::Dispatch(m);
}

// ---------------------------------------------------------------------------
// TCSpinEdit

TCSpinEdit::TCSpinEdit(TComponent* AOwner) : TCustomEdit(AOwner) {
    // FocusControl is the edit, so pressing an arrow puts the caret in the field.
    button_ = new TCSpinButton(this);
    button_->SetBounds(0, 0, 15, 17);
    button_->SetVisible(true);
    button_->SetParent(this);
    button_->FocusControl = this;
    button_->OnUpClick = Bind(this, &TCSpinEdit::UpClick);
    button_->OnDownClick = Bind(this, &TCSpinEdit::DownClick);
    caption_ = "0";
    seenText_ = "0";
}

// Edit controls honour a formatting rectangle (EM_SETRECTNP) only with the multiline style;
// WS_CLIPCHILDREN keeps the edit's painting off the button.
void TCSpinEdit::CreateParams(TCreateParams& p) {
    TCustomEdit::CreateParams(p);
    p.Style |= ES_MULTILINE | WS_CLIPCHILDREN;
}

void TCSpinEdit::InitWnd() {
    TCustomEdit::InitWnd();
    seenText_ = Text();
    // The window was made before it was ours: its first size message went
    // to the edit alone.
    Layout();
}

void TCSpinEdit::SetEditRect() {
    if (!HandleAllocated())
        return;
    // The text area stops 2 px short of the button, so typed digits never run under it.
    RECT r{0, 0, ClientWidth() - button_->Width() - 2, ClientHeight() + 1};
    SendMessageA(Handle(), EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&r));
}

int TCSpinEdit::GetMinHeight() {
    HDC dc = GetDC(nullptr);
    TEXTMETRICA sys{}, own{};
    GetTextMetricsA(dc, &sys);
    HGDIOBJ old = SelectObject(dc, font_.Handle());
    GetTextMetricsA(dc, &own);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    // Example: an own font height of 16, a system font height of 13 and a border of 1 give 16 + 3
    // + 4 + 2 = 25 px.
    int i = std::min(sys.tmHeight, own.tmHeight);
    return own.tmHeight + i / 4 + GetSystemMetrics(SM_CYBORDER) * 4 + 2;
}

void TCSpinEdit::Resized() {
    Layout();
    TCustomEdit::Resized();
}

void TCSpinEdit::Layout() {
    int minHeight = GetMinHeight();
    // A field shorter than the minimum only grows in this pass; the button and the text area are
    // placed when Layout runs again.
    if (height_ < minHeight) {
        SetHeight(minHeight);
        return;
    }
    // With new-style controls, the button sits 5 px in from the right and is 5 px shorter, clear
    // of the sunken border.
    if (NewStyleControls)
        button_->SetBounds(width_ - button_->Width() - 5, 0, button_->Width(), height_ - 5);
    else
        button_->SetBounds(width_ - button_->Width(), 0, button_->Width(), height_);
    SetEditRect();
}

int32_t TCSpinEdit::CheckValue(int32_t v) const {
    // Equal bounds turn clamping off; with 1..10, 0 becomes 1 and 12 becomes 10.
    if (MaxValue == MinValue)
        return v;
    if (v < MinValue)
        return MinValue;
    if (v > MaxValue)
        return MaxValue;
    return v;
}

// Reading rewrites the text to its digits alone, so "1a2" becomes 12 and "-5" becomes 5; no
// digits, or a number above INT32_MAX, gives MinValue, which is also written back. MaxValue is not
// applied here.
int32_t TCSpinEdit::Value() {
    std::string digits;
    for (char c : Text())
        if (c >= '0' && c <= '9')
            digits += c;
    SetText(digits);
    if (!digits.empty()) {
        errno = 0;
        char* end = nullptr;
        long long v = std::strtoll(digits.c_str(), &end, 10);
        if (errno == 0 && *end == '\0' && v <= INT32_MAX)
            return static_cast<int32_t>(v);
    }
    SetText(std::to_string(MinValue));
    return MinValue;
}

void TCSpinEdit::SetValue(int32_t v) {
    SetText(std::to_string(CheckValue(v)));
}

void TCSpinEdit::UpClick(TObject*) {
    // A read-only field beeps instead of changing, but OnClick fires either way. Example: 9 plus
    // an Increment of 1 under a MaxValue of 10 gives 10, and the next click stays at 10.
    if (ReadOnly())
        Seams().MessageBeep(0);
    else
        SetValue(static_cast<int32_t>(static_cast<int64_t>(Value()) + Increment));
    if (OnClick)
        OnClick(this);
}

void TCSpinEdit::DownClick(TObject*) {
    if (ReadOnly())
        Seams().MessageBeep(0);
    else
        SetValue(static_cast<int32_t>(static_cast<int64_t>(Value()) - Increment));
    if (OnClick)
        OnClick(this);
}

// Enter always passes on to KeyDown's handling; other keys are typed only when EditorEnabled is
// set, and then only digits and Backspace, so no sign can be typed.
bool TCSpinEdit::IsValidChar(char Key) {
    if (Key == '\r')
        return true;
    if (!EditorEnabled)
        return false;
    return (Key >= '0' && Key <= '9') || Key == '\b';
}

void TCSpinEdit::KeyDown(WORD& Key, TShiftState Shift) {
    if (Key == VK_RETURN) {
        // Enter confirms the dialog while the focus stays here: the typed
        // number is clamped first, as when the field is left, so that the
        // default button never reads a number outside the bounds. While the
        // dialog refuses the number (its default button greyed), the number
        // stays as typed and Enter presses nothing.
        TForm* f = GetParentForm();
        if (f && f->DefaultButton()) {
            int32_t v = Value();
            if (CheckValue(v) != v)
                SetValue(v);
        }
        TCustomEdit::KeyDown(Key, Shift);
        // A base handler that zeroed the key has taken Enter, so the dialog is not told.
        if (Key == 0)
            return;
        Key = 0; // no line break in the field
        if (f)
            f->DialogKey(VK_RETURN, Handle());
        return;
    }
    // The arrows step the value before the base handler sees the key.
    if (Key == VK_UP)
        UpClick(this);
    else if (Key == VK_DOWN)
        DownClick(this);
    TCustomEdit::KeyDown(Key, Shift);
    // The edit control pastes on Shift+Insert and cuts on Shift+Delete by
    // itself, without the paste and cut messages refused below.
    if ((Key == VK_INSERT || Key == VK_DELETE) && (Shift & ssShift))
        Key = 0;
}

void TCSpinEdit::KeyPress(char& Key) {
    if (!IsValidChar(Key)) {
        Key = 0;
        Seams().MessageBeep(0);
        return;
    }
    TCustomEdit::KeyPress(Key);
    // The field holds one line: a line break never enters the text.
    if (Key == '\r')
        Key = 0;
}

bool TCSpinEdit::WantsKey(WORD key) {
    // Esc and Tab belong to the dialog (the cancel button, the next field),
    // as in a single-line field; Enter comes here first (KeyDown) and then
    // goes on to the dialog.
    return key == VK_UP || key == VK_DOWN || key == VK_LEFT || key == VK_RIGHT ||
           key == VK_RETURN;
}

void TCSpinEdit::TextChanged() {
    TCustomEdit::TextChanged();
    NoteText();
}

// Change fires only when the text differs from the last one seen, so the EN_CHANGE notification
// and TextChanged never report one edit twice, and rewriting equal digits stays silent.
void TCSpinEdit::NoteText() {
    std::string t = Text();
    if (t == seenText_)
        return;
    seenText_ = t;
    Change();
}

void TCSpinEdit::Dispatch(TMessage& m) {
    switch (m.Msg) {
    case CN_COMMAND:
        if (HIWORD(m.WParam) == EN_CHANGE)
            NoteText();
        return;
    case WM_SIZE:
        // The layout follows in Resized, once the new bounds are known; the
        // edit's own handling would reset the formatting rectangle.
        m.Result = 0;
        return;
    // Refusing paste and cut keeps clipboard text, which could hold non-digits, out of the field.
    case WM_PASTE:
    case WM_CUT:
        m.Result = 0;
        return;
    // Leaving the field clamps the value before the base exit handling runs, so the value is
    // inside the bounds once the field is left.
    case CM_EXIT: {
        int32_t v = Value();
        if (CheckValue(v) != v)
            SetValue(v);
        TCustomEdit::Dispatch(m);
        return;
    }
    default:
        TCustomEdit::Dispatch(m);
    }
}
