// The spin edit: a field for a whole number with a pair of arrow buttons
// inside its right edge (TCSpinEdit), the arrow pair on its own
// (TCSpinButton) and the flat button that repeats its click while held
// (TTimerSpeedButton).
#pragma once

#include "forms/Library.h"

#include <cstdint>

// A flat speed button that, with tbAllowTimer set, clicks again while it is
// held down: first after 400 ms, then every 100 ms, and once more on release.
class TTimerSpeedButton : public forms::TSpeedButton {
public:
    enum TTimeBtnState : unsigned { tbFocusRect = 1, tbAllowTimer = 2 };

    explicit TTimerSpeedButton(forms::TComponent* AOwner);
    unsigned TimeBtnState = 0;
    // The repeat timer; null until the first press.
    forms::TTimer* RepeatTimer() const { return repeatTimer_; }

    void MouseDown(forms::TMouseButton Button, forms::TShiftState Shift, int X, int Y) override;
    void MouseUp(forms::TMouseButton Button, forms::TShiftState Shift, int X, int Y) override;
    void Paint(HDC dc) override;
    void TimerExpired(forms::TObject* Sender);

    static constexpr unsigned InitRepeatPause = 400;
    static constexpr unsigned RepeatPause = 100;

private:
    forms::TTimer* repeatTimer_ = nullptr;
};

// The up and down arrows, one above the other.
class TCSpinButton : public forms::TWinControl {
public:
    explicit TCSpinButton(forms::TComponent* AOwner);

    TTimerSpeedButton* UpButton() const { return upButton_; }
    TTimerSpeedButton* DownButton() const { return downButton_; }
    TTimerSpeedButton* FocusedButton() const { return focusedButton_; }
    void SetFocusBtn(TTimerSpeedButton* Btn);

    // The arrow pictures; null puts back the program's own "SpinUp" and
    // "SpinDown" bitmaps.
    forms::TBitmap* UpGlyph() { return upButton_->Glyph(); }
    forms::TBitmap* DownGlyph() { return downButton_->Glyph(); }
    void SetUpGlyph(const forms::TBitmap* Value);
    void SetDownGlyph(const forms::TBitmap* Value);

    // The control that takes the focus when an arrow is pressed.
    forms::TWinControl* FocusControl = nullptr;
    forms::TNotifyEvent OnUpClick;
    forms::TNotifyEvent OnDownClick;

    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    void Loaded();
    void KeyDown(WORD& Key, forms::TShiftState Shift) override;
    bool WantsKey(WORD key) override;

protected:
    void Dispatch(forms::TMessage& m) override;
    void Resized() override;

private:
    TTimerSpeedButton* CreateButton();
    void AdjustSize(int& W, int& H);
    void BtnMouseDown(forms::TObject* Sender, forms::TMouseButton Button, forms::TShiftState Shift,
                      int X, int Y);
    void BtnClick(forms::TObject* Sender);

    TTimerSpeedButton* upButton_;
    TTimerSpeedButton* downButton_;
    TTimerSpeedButton* focusedButton_;
};

// The number field of the dialogs.
class TCSpinEdit : public forms::TCustomEdit {
public:
    explicit TCSpinEdit(forms::TComponent* AOwner);

    int32_t MinValue = 0;
    // Equal to MinValue: the value is not bounded.
    int32_t MaxValue = 0;
    int32_t Increment = 1;
    // False: only the arrows change the number.
    bool EditorEnabled = true;

    // Reading keeps only the digits of the text (and writes them back); an
    // empty or too long number reads as MinValue. Not clamped: a typed
    // number out of the bounds is clamped when the field is left, stepped,
    // written or confirmed with Enter; readers that act while the number is
    // being typed use Checked().
    int32_t Value();
    void SetValue(int32_t v);
    int32_t GetValue() { return Value(); }
    int32_t CheckValue(int32_t v) const;
    // The value as it would stand after the field is left (clamped).
    int32_t Checked() { return CheckValue(Value()); }

    TCSpinButton* Button() const { return button_; }
    int GetMinHeight();

    virtual bool IsValidChar(char Key);
    virtual void UpClick(forms::TObject* Sender);
    virtual void DownClick(forms::TObject* Sender);

    void KeyDown(WORD& Key, forms::TShiftState Shift) override;
    void KeyPress(char& Key) override;
    bool WantsKey(WORD key) override;

protected:
    void CreateParams(forms::TCreateParams& p) override;
    void InitWnd() override;
    void Dispatch(forms::TMessage& m) override;
    void Resized() override;
    void TextChanged() override;
    void SetEditRect();
    // Minimum height, the arrows' place and the formatting rectangle.
    void Layout();

private:
    // OnChange only when the text really differs from the last one seen.
    void NoteText();
    TCSpinButton* button_;
    std::string seenText_;
};
