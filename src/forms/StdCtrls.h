// Standard windowed controls (buttons, check and radio buttons, edits, memo,
// combo and list boxes, group box) and the windowless label.
#pragma once

#include "forms/Controls.h"

#include <string>

namespace forms {

using TModalResult = int;

class TButton : public TWinControl {
public:
    explicit TButton(TComponent* AOwner);
    // The default button takes Enter, the cancel button Esc (form-wide).
    bool Default() const { return default_; }
    void SetDefault(bool v);
    bool Cancel = false;
    // Copied into the form's ModalResult on a click when not 0.
    TModalResult ModalResult = 0;
    void Click() override;

protected:
    void CreateParams(TCreateParams& p) override;
    void Dispatch(TMessage& m) override;
    bool ClicksFromMouse() const override { return false; }
    bool default_ = false;
};

// A check box or radio button: a system BUTTON window with a checked state.
class TButtonControl : public TWinControl {
public:
    bool Checked() const { return checked_; }

protected:
    TButtonControl(TComponent* AOwner, int width, DWORD buttonStyle);
    void CreateParams(TCreateParams& p) override;
    bool ClicksFromMouse() const override { return false; }
    // Shows the checked state in the window, when there is one.
    void ShowChecked();
    bool checked_ = false;

private:
    DWORD buttonStyle_;
};

class TCheckBox : public TButtonControl {
public:
    explicit TCheckBox(TComponent* AOwner);
    // A change runs OnClick, as a click does.
    void SetChecked(bool v);

protected:
    void Dispatch(TMessage& m) override;
};

class TRadioButton : public TButtonControl {
public:
    explicit TRadioButton(TComponent* AOwner);
    // Checking turns the sibling radio buttons off and runs OnClick.
    void SetChecked(bool v);

protected:
    void Dispatch(TMessage& m) override;
};

// The edit base: text, read-only, selection, OnChange.
class TCustomEdit : public TWinControl {
public:
    explicit TCustomEdit(TComponent* AOwner);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool v);
    int MaxLength() const { return maxLength_; }
    void SetMaxLength(int n);
    bool AutoSelect = true;
    void SelectAll();
    void Clear() { SetText(""); }
    int SelStart() const;
    int SelLength() const;
    void SetSelStart(int s);
    void SetSelLength(int n);
    // Raised when the text changes, by typing or by the program (a
    // programmatic assignment of the same text raises nothing).
    TNotifyEvent OnChange;

protected:
    void CreateParams(TCreateParams& p) override;
    void Dispatch(TMessage& m) override;
    void InitWnd() override;
    bool ClicksFromMouse() const override { return true; }
    virtual void Change();
    bool readOnly_ = false;
    int maxLength_ = 0;
};

class TEdit : public TCustomEdit {
public:
    explicit TEdit(TComponent* AOwner) : TCustomEdit(AOwner) {}
};

enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

class TMemo : public TCustomEdit {
public:
    explicit TMemo(TComponent* AOwner);
    ~TMemo() override;
    TStrings* Lines() { return lines_; }
    TScrollStyle ScrollBars = ssNone;
    bool WordWrap = true;
    bool WantsKey(WORD key) override;

protected:
    void CreateParams(TCreateParams& p) override;

private:
    TStrings* lines_;
};

enum TComboBoxStyle { csDropDown, csDropDownList };

// Items are kept by the control object and mirrored into the window.
class TComboBox : public TWinControl {
public:
    explicit TComboBox(TComponent* AOwner);
    TStringList* Items() { return &items_; }
    int ItemIndex() const;
    // Selects without raising OnChange.
    void SetItemIndex(int i);
    TComboBoxStyle Style = csDropDown;
    int DropDownCount() const { return dropDownCount_; }
    void SetDropDownCount(int n);
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    TNotifyEvent OnChange;

protected:
    void CreateParams(TCreateParams& p) override;
    void InitWnd() override;
    void Dispatch(TMessage& m) override;
    bool ClicksFromMouse() const override { return false; }
    // Mirrors the items into the window and selects index there.
    void SyncItems(int index);
    int ListHeight() const;

private:
    TStringList items_;
    int itemIndex_ = -1;
    int dropDownCount_ = 8;
};

class TListBox : public TWinControl {
public:
    explicit TListBox(TComponent* AOwner);
    TStringList* Items() { return &items_; }
    int ItemIndex() const;
    void SetItemIndex(int i);

protected:
    void CreateParams(TCreateParams& p) override;
    void InitWnd() override;
    void Dispatch(TMessage& m) override;
    bool ClicksFromMouse() const override { return false; }
    // Mirrors the items into the window and selects index there.
    void SyncItems(int index);

private:
    TStringList items_;
    int itemIndex_ = -1;
};

// A framed group with a caption drawn in the font's colour.
class TGroupBox : public TCustomControl {
public:
    explicit TGroupBox(TComponent* AOwner);

protected:
    void PaintFace(HDC dc) override;
    void TextChanged() override { Invalidate(); }
};

enum TAlignment { taLeftJustify, taRightJustify, taCenter };

class TLabel : public TGraphicControl {
public:
    explicit TLabel(TComponent* AOwner);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment a);
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool v);
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool v);
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool v);
    bool ShowAccelChar = true;
    void Paint(HDC dc) override;

protected:
    void TextChanged() override;
    void FontChanged() override;
    void AdjustBounds();
    UINT DrawFlags() const;

private:
    TAlignment alignment_ = taLeftJustify;
    bool transparent_ = false;
    bool autoSize_ = true;
    bool wordWrap_ = false;
};

} // namespace forms
