/*
 * Wraps the system BUTTON, EDIT, COMBOBOX and LISTBOX window classes as controls, and adds a
 * painted group box and a label. Each control sets its default size in its constructor, picks the
 * system class and styles in CreateParams, and keeps its state (check, selection, items,
 * read-only, length limit) in a field that is pushed into the window once handle_ exists. The
 * window's notifications come back as CN_COMMAND through Dispatch, which turns them into Click,
 * Change or OnChange. A memo's lines are reread from and rewritten to its whole text on every
 * access.
 */
#include "forms/StdCtrls.h"

#include "forms/Forms.h"

#include <algorithm>

namespace forms {

// ---------------------------------------------------------------------------
// TButton

TButton::TButton(TComponent* AOwner) : TWinControl(AOwner) {
    TabStop = true;
    width_ = 75;
    height_ = 25;
}

void TButton::CreateParams(TCreateParams& p) {
    TWinControl::CreateParams(p);
    p.WinClassName = "BUTTON";
    p.SystemClass = true;
    p.ExStyle = 0;
    // WS_CLIPCHILDREN from the base style is dropped, and default_ picks BS_DEFPUSHBUTTON, so a
    // window made after SetDefault already has the default look.
    p.Style = (p.Style & ~WS_CLIPCHILDREN) | (default_ ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
}

void TButton::SetDefault(bool v) {
    default_ = v;
    if (handle_ && !(GetWindowLongA(handle_, GWL_STYLE) & BS_OWNERDRAW))
        SendMessageA(handle_, BM_SETSTYLE, v ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
    Invalidate();
}

// A nonzero ModalResult is copied to the parent form before the click handler runs through
// TWinControl::Click, so that handler can still change the form's result; with no parent form this
// is a plain click.
void TButton::Click() {
    if (ModalResult != 0)
        if (TForm* f = GetParentForm())
            f->ModalResult = ModalResult;
    TWinControl::Click();
}

// Only BN_CLICKED leads to Click; every other CN_COMMAND code is swallowed here and never reaches
// the base class.
void TButton::Dispatch(TMessage& m) {
    if (m.Msg == CN_COMMAND) {
        if (HIWORD(m.WParam) == BN_CLICKED)
            Click();
        return;
    }
    TWinControl::Dispatch(m);
}

// ---------------------------------------------------------------------------
// TCheckBox and TRadioButton

TButtonControl::TButtonControl(TComponent* AOwner, int width, DWORD buttonStyle)
    : TWinControl(AOwner), buttonStyle_(buttonStyle) {
    TabStop = true;
    parentColor_ = true;
    width_ = width;
    height_ = 17;
}

void TButtonControl::CreateParams(TCreateParams& p) {
    TWinControl::CreateParams(p);
    p.WinClassName = "BUTTON";
    p.SystemClass = true;
    p.ExStyle = 0;
    // buttonStyle_ comes from the subclass: BS_AUTOCHECKBOX for the check box and BS_RADIOBUTTON
    // for the radio button.
    p.Style = (p.Style & ~WS_CLIPCHILDREN) | buttonStyle_;
}

// Without a handle, checked_ alone holds the state; the check box applies it again after WM_CREATE
// or WM_SETFONT, and the radio button after WM_SETFONT.
void TButtonControl::ShowChecked() {
    if (handle_)
        SendMessageA(handle_, BM_SETCHECK, checked_ ? BST_CHECKED : BST_UNCHECKED, 0);
}

TCheckBox::TCheckBox(TComponent* AOwner) : TButtonControl(AOwner, 97, BS_AUTOCHECKBOX) {}

// Setting the value it already has does nothing and fires no Click; a real change fires Click just
// as a user's click does.
void TCheckBox::SetChecked(bool v) {
    if (v == checked_)
        return;
    checked_ = v;
    ShowChecked();
    Click();
}

void TCheckBox::Dispatch(TMessage& m) {
    if (m.Msg == CN_COMMAND) {
        if (HIWORD(m.WParam) == BN_CLICKED) {
            // BS_AUTOCHECKBOX toggles itself on a click, so checked_ is read back from the window
            // instead of being flipped; any state other than BST_CHECKED counts as unchecked.
            checked_ = SendMessageA(handle_, BM_GETCHECK, 0, 0) == BST_CHECKED;
            Click();
        }
        return;
    }
    TWinControl::Dispatch(m);
    if (m.Msg == WM_CREATE || m.Msg == WM_SETFONT)
        ShowChecked();
}

// BS_RADIOBUTTON does not check itself, so checking and the group's exclusivity are left entirely
// to SetChecked.
TRadioButton::TRadioButton(TComponent* AOwner) : TButtonControl(AOwner, 113, BS_RADIOBUTTON) {}

void TRadioButton::SetChecked(bool v) {
    if (v == checked_)
        return;
    checked_ = v;
    ShowChecked();
    // Unchecking stops here without a Click. Checking unchecks every other TRadioButton with the
    // same parent (each of those returns at this test) and then fires Click once, for this button
    // only.
    if (!v)
        return;
    if (parent_)
        for (int i = 0; i < parent_->ControlCount(); ++i)
            if (auto* r = dynamic_cast<TRadioButton*>(parent_->Controls(i)); r && r != this)
                r->SetChecked(false);
    Click();
}

void TRadioButton::Dispatch(TMessage& m) {
    if (m.Msg == CN_COMMAND) {
        // Clicking a radio that is already checked returns at SetChecked's first test, so it fires
        // no Click.
        if (HIWORD(m.WParam) == BN_CLICKED)
            SetChecked(true);
        return;
    }
    TWinControl::Dispatch(m);
    if (m.Msg == WM_SETFONT)
        ShowChecked();
}

// ---------------------------------------------------------------------------
// Edits

TCustomEdit::TCustomEdit(TComponent* AOwner) : TWinControl(AOwner) {
    TabStop = true;
    color_ = clWindow;
    width_ = 121;
    height_ = 21;
}

void TCustomEdit::CreateParams(TCreateParams& p) {
    TWinControl::CreateParams(p);
    p.WinClassName = "EDIT";
    p.SystemClass = true;
    p.ExStyle = WS_EX_CLIENTEDGE;
    // ES_AUTOHSCROLL lets the text scroll past the right edge; readOnly_ takes effect at creation
    // here, and SetReadOnly changes it later through EM_SETREADONLY.
    p.Style = (p.Style & ~WS_CLIPCHILDREN) | ES_AUTOHSCROLL | (readOnly_ ? ES_READONLY : 0);
}

void TCustomEdit::InitWnd() {
    TWinControl::InitWnd();
    // A maxLength_ of 0 leaves the window's own limit as it is; a limit set before the handle
    // existed is applied here.
    if (maxLength_)
        SendMessageA(handle_, EM_LIMITTEXT, static_cast<WPARAM>(maxLength_), 0);
}

void TCustomEdit::SetReadOnly(bool v) {
    readOnly_ = v;
    if (handle_)
        SendMessageA(handle_, EM_SETREADONLY, v, 0);
}

void TCustomEdit::SetMaxLength(int n) {
    maxLength_ = n;
    if (handle_)
        SendMessageA(handle_, EM_LIMITTEXT, static_cast<WPARAM>(n), 0);
}

void TCustomEdit::SelectAll() {
    if (handle_)
        SendMessageA(handle_, EM_SETSEL, 0, -1);
}

// Without a handle both SelStart and SelLength are 0. EM_GETSEL gives the start and the position
// just past the selection, so start 2 and end 5 mean a length of 3.
int TCustomEdit::SelStart() const {
    DWORD s = 0, e = 0;
    if (handle_)
        SendMessageA(handle_, EM_GETSEL, reinterpret_cast<WPARAM>(&s),
                     reinterpret_cast<LPARAM>(&e));
    return static_cast<int>(s);
}

int TCustomEdit::SelLength() const {
    DWORD s = 0, e = 0;
    if (handle_)
        SendMessageA(handle_, EM_GETSEL, reinterpret_cast<WPARAM>(&s),
                     reinterpret_cast<LPARAM>(&e));
    return static_cast<int>(e - s);
}

void TCustomEdit::SetSelStart(int s) {
    // Equal start and end put the caret at s with nothing selected.
    if (handle_)
        SendMessageA(handle_, EM_SETSEL, static_cast<WPARAM>(s), s);
}

void TCustomEdit::SetSelLength(int n) {
    // The current start is kept and the end moves to start + n, so any earlier length is replaced,
    // not extended.
    int s = SelStart();
    if (handle_)
        SendMessageA(handle_, EM_SETSEL, static_cast<WPARAM>(s), s + n);
}

void TCustomEdit::Change() {
    if (OnChange)
        OnChange(this);
}

void TCustomEdit::Dispatch(TMessage& m) {
    switch (m.Msg) {
    case CN_COMMAND:
        if (HIWORD(m.WParam) == EN_CHANGE)
            Change();
        return;
    case CM_ENTER:
        // On entry with AutoSelect, all the text is selected unless the left button is down
        // (GetKeyState is negative then), so a click that places the caret is not undone; the base
        // still handles CM_ENTER.
        if (AutoSelect && GetKeyState(VK_LBUTTON) >= 0)
            SelectAll();
        TWinControl::Dispatch(m);
        return;
    default:
        TWinControl::Dispatch(m);
    }
}

namespace {
// The lines of a memo, read from and written to its text.
class TMemoStrings : public TStrings {
public:
    // Holds no lines of its own: each call splits memo_->Text() again, so one Get costs a split of
    // the whole text. Out-of-range indices throw, and Insert also accepts index == Count, which
    // appends.
    explicit TMemoStrings(TMemo* memo) : memo_(memo) {}
    int Count() const override { return static_cast<int>(Split().size()); }
    std::string Get(int index) const override {
        auto lines = Split();
        if (index < 0 || index >= static_cast<int>(lines.size()))
            throw Exception("List index out of bounds");
        return lines[index];
    }
    void Put(int index, const std::string& s) override {
        auto lines = Split();
        if (index < 0 || index >= static_cast<int>(lines.size()))
            throw Exception("List index out of bounds");
        lines[index] = s;
        Join(lines);
    }
    void Insert(int index, const std::string& s) override {
        auto lines = Split();
        if (index < 0 || index > static_cast<int>(lines.size()))
            throw Exception("List index out of bounds");
        lines.insert(lines.begin() + index, s);
        Join(lines);
    }
    void Delete(int index) override {
        auto lines = Split();
        if (index < 0 || index >= static_cast<int>(lines.size()))
            throw Exception("List index out of bounds");
        lines.erase(lines.begin() + index);
        Join(lines);
    }
    // Unlike Put, Insert and Delete, Clear empties the text without calling Changed.
    void Clear() override { memo_->SetText(""); }

private:
    std::vector<std::string> Split() const {
        TStringList l;
        l.SetText(memo_->Text());
        std::vector<std::string> v;
        for (int i = 0; i < l.Count(); ++i)
            v.push_back(l[i]);
        return v;
    }
    // Lines are joined with CRLF between them and none after the last, so {"a", "b"} gives
    // "a\r\nb"; Changed then tells the list's listeners.
    void Join(const std::vector<std::string>& lines) {
        std::string t;
        for (size_t i = 0; i < lines.size(); ++i)
            t += (i ? "\r\n" : "") + lines[i];
        memo_->SetText(t);
        Changed();
    }
    TMemo* memo_;
};
} // namespace

// The memo owns lines_ and deletes it in its destructor; lines_ keeps a raw pointer back to this
// memo.
TMemo::TMemo(TComponent* AOwner) : TCustomEdit(AOwner), lines_(new TMemoStrings(this)) {
    width_ = 185;
    height_ = 89;
}

TMemo::~TMemo() {
    delete lines_;
}

void TMemo::CreateParams(TCreateParams& p) {
    TCustomEdit::CreateParams(p);
    // ES_WANTRETURN makes Enter insert a new line. WordWrap removes ES_AUTOHSCROLL, so long lines
    // wrap at the right edge instead of scrolling.
    p.Style |= ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN;
    if (WordWrap)
        p.Style &= ~ES_AUTOHSCROLL;
    if (ScrollBars == ssVertical || ScrollBars == ssBoth)
        p.Style |= WS_VSCROLL;
    if (ScrollBars == ssHorizontal || ScrollBars == ssBoth)
        p.Style |= WS_HSCROLL;
}

// As the class library's memo without WantTabs, Tab (and Shift+Tab) moves on
// to the next control, although the multi-line edit window asks for every
// key; Enter is the memo's own (WantReturns).
bool TMemo::WantsKey(WORD key) {
    if (key == VK_TAB)
        return false;
    return key == VK_RETURN || TCustomEdit::WantsKey(key);
}

// ---------------------------------------------------------------------------
// Combo and list boxes

TComboBox::TComboBox(TComponent* AOwner) : TWinControl(AOwner) {
    TabStop = true;
    color_ = clWindow;
    width_ = 145;
    height_ = 21;
    // Any change to items_ rebuilds the window's list and keeps the current selection, or none
    // when that index now lies past the last item.
    items_.OnChange = [this](TObject*) { SyncItems(ItemIndex()); };
}

int TComboBox::ListHeight() const {
    // Height of the drop-down list in pixels, 16 per row plus 4: a dropDownCount_ of 8 gives 132.
    return dropDownCount_ * 16 + 4;
}

void TComboBox::CreateParams(TCreateParams& p) {
    TWinControl::CreateParams(p);
    p.WinClassName = "COMBOBOX";
    p.SystemClass = true;
    p.ExStyle = 0;
    p.Style = (p.Style & ~WS_CLIPCHILDREN) | WS_VSCROLL | CBS_AUTOHSCROLL |
              (Style == csDropDownList ? CBS_DROPDOWNLIST : CBS_DROPDOWN);
    // The window is made tall enough for its drop-down list as well, while height_ stays the
    // height of the closed part.
    p.Height = height_ + ListHeight();
}

void TComboBox::InitWnd() {
    TWinControl::InitWnd();
    SyncItems(itemIndex_);
}

void TComboBox::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    // Without a handle the bounds are only stored. With one, the window gets the list height
    // added, and UpdateBoundsFromWindow then reads back the size the system gave the closed part
    // before alignment is requested.
    if (!handle_) {
        TControl::SetBounds(ALeft, ATop, AWidth, AHeight);
        return;
    }
    SetWindowPos(handle_, nullptr, ALeft, ATop, AWidth, AHeight + ListHeight(),
                 SWP_NOZORDER | SWP_NOACTIVATE);
    UpdateBoundsFromWindow();
    RequestAlign();
}

void TComboBox::SetDropDownCount(int n) {
    // Always at least one row; an existing window is resized to the new list height.
    dropDownCount_ = std::max(n, 1);
    if (handle_)
        SetBounds(left_, top_, width_, height_);
}

void TComboBox::SyncItems(int index) {
    if (!handle_)
        return;
    // Rebuilds the whole list from items_. An index past the end becomes -1 (no selection), and
    // itemIndex_ follows what was set.
    SendMessageA(handle_, CB_RESETCONTENT, 0, 0);
    for (int i = 0; i < items_.Count(); ++i)
        SendMessageA(handle_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(items_[i].c_str()));
    if (index >= items_.Count())
        index = -1;
    SendMessageA(handle_, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    itemIndex_ = index;
}

int TComboBox::ItemIndex() const {
    // With a handle the window's selection is what counts (CB_ERR, -1, when nothing is selected);
    // itemIndex_ only matters before the handle exists.
    if (handle_)
        return static_cast<int>(SendMessageA(handle_, CB_GETCURSEL, 0, 0));
    return itemIndex_;
}

void TComboBox::SetItemIndex(int i) {
    // Any out-of-range index becomes -1; it is stored even without a handle so that InitWnd
    // applies it later.
    if (i < -1 || i >= items_.Count())
        i = -1;
    itemIndex_ = i;
    if (handle_)
        SendMessageA(handle_, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
}

void TComboBox::Dispatch(TMessage& m) {
    if (m.Msg == CN_COMMAND) {
        WORD code = HIWORD(m.WParam);
        // Both a pick from the list and typing in the edit part fire OnChange, and itemIndex_ is
        // refreshed from the window first.
        if (code == CBN_SELCHANGE || code == CBN_EDITCHANGE) {
            itemIndex_ = ItemIndex();
            if (OnChange)
                OnChange(this);
        }
        return;
    }
    TWinControl::Dispatch(m);
}

TListBox::TListBox(TComponent* AOwner) : TWinControl(AOwner) {
    TabStop = true;
    color_ = clWindow;
    width_ = 121;
    height_ = 97;
    items_.OnChange = [this](TObject*) { SyncItems(ItemIndex()); };
}

void TListBox::CreateParams(TCreateParams& p) {
    TWinControl::CreateParams(p);
    p.WinClassName = "LISTBOX";
    p.SystemClass = true;
    p.ExStyle = WS_EX_CLIENTEDGE;
    // LBS_NOTIFY makes the window send LBN_SELCHANGE and LBN_DBLCLK; LBS_NOINTEGRALHEIGHT keeps
    // the exact height given instead of shrinking it to whole rows.
    p.Style = (p.Style & ~WS_CLIPCHILDREN) | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT;
}

void TListBox::InitWnd() {
    TWinControl::InitWnd();
    SyncItems(itemIndex_);
}

void TListBox::SyncItems(int index) {
    if (!handle_)
        return;
    SendMessageA(handle_, LB_RESETCONTENT, 0, 0);
    for (int i = 0; i < items_.Count(); ++i)
        SendMessageA(handle_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(items_[i].c_str()));
    if (index >= items_.Count())
        index = -1;
    SendMessageA(handle_, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    itemIndex_ = index;
}

int TListBox::ItemIndex() const {
    if (handle_)
        return static_cast<int>(SendMessageA(handle_, LB_GETCURSEL, 0, 0));
    return itemIndex_;
}

void TListBox::SetItemIndex(int i) {
    if (i < -1 || i >= items_.Count())
        i = -1;
    itemIndex_ = i;
    if (handle_)
        SendMessageA(handle_, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
}

void TListBox::Dispatch(TMessage& m) {
    if (m.Msg == CN_COMMAND) {
        // A change of selection is reported as Click and a double click as DblClick; other
        // notifications are swallowed.
        if (HIWORD(m.WParam) == LBN_SELCHANGE) {
            itemIndex_ = ItemIndex();
            Click();
        } else if (HIWORD(m.WParam) == LBN_DBLCLK) {
            DblClick();
        }
        return;
    }
    TWinControl::Dispatch(m);
}

// ---------------------------------------------------------------------------
// TGroupBox

TGroupBox::TGroupBox(TComponent* AOwner) : TCustomControl(AOwner) {
    parentColor_ = true;
    width_ = 185;
    height_ = 105;
}

void TGroupBox::PaintFace(HDC dc) {
    HGDIOBJ oldFont = SelectObject(dc, font_.Handle());
    TEXTMETRICA tm;
    GetTextMetricsA(dc, &tm);
    RECT r = ClientRect();
    // The etched frame starts half a text line down, so the caption sits centred on its top edge.
    r.top += tm.tmHeight / 2;
    DrawEdge(dc, &r, EDGE_ETCHED, BF_RECT);
    std::string text = caption_;
    // Once the window exists, its text is used rather than caption_.
    if (handle_)
        text = GetText();
    if (!text.empty()) {
        RECT tr{8, 0, 0, 0};
        // DT_CALCRECT only measures: from {8,0,0,0} it sets right and bottom to fit one line. The
        // widened rectangle (one pixel left, two right) is then filled with the background to cut
        // the frame under the caption.
        DrawTextA(dc, text.c_str(), -1, &tr, DT_CALCRECT | DT_SINGLELINE);
        tr.right += 2;
        tr.left -= 1;
        FillRect(dc, &tr, BackgroundBrush());
        SetBkMode(dc, TRANSPARENT);
        // A disabled group box draws its caption in clGrayText.
        SetTextColor(dc, ColorToRGB(enabled_ ? font_.Color() : clGrayText));
        tr.left += 1;
        DrawTextA(dc, text.c_str(), -1, &tr, DT_SINGLELINE);
    }
    SelectObject(dc, oldFont);
}

// ---------------------------------------------------------------------------
// TLabel

TLabel::TLabel(TComponent* AOwner) : TGraphicControl(AOwner) {
    parentColor_ = true;
    width_ = 65;
    height_ = 17;
}

UINT TLabel::DrawFlags() const {
    // Tabs are expanded. The text is a single line unless wordWrap_ is set, ShowAccelChar off adds
    // DT_NOPREFIX so '&' is drawn as is, and alignment is left unless stated.
    UINT f = DT_EXPANDTABS | (wordWrap_ ? DT_WORDBREAK : DT_SINGLELINE);
    if (!ShowAccelChar)
        f |= DT_NOPREFIX;
    if (alignment_ == taRightJustify)
        f |= DT_RIGHT;
    else if (alignment_ == taCenter)
        f |= DT_CENTER;
    return f;
}

void TLabel::AdjustBounds() {
    // Only with autoSize_. The caption is measured on a screen DC with the label's font; an empty
    // caption is measured as " " so the height is one line, not 0.
    if (!autoSize_)
        return;
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font_.Handle());
    RECT r{0, 0, wordWrap_ ? width_ : 0, 0};
    std::string text = caption_.empty() ? " " : caption_;
    DrawTextA(dc, text.c_str(), -1, &r, DrawFlags() | DT_CALCRECT);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    // A wrapped label keeps its width and takes the height of the wrapped text; an unwrapped one
    // takes the text's width.
    int w = wordWrap_ ? width_ : r.right;
    int x = left_;
    // An unwrapped right-justified label keeps its right edge: left 10, width 65 and a measured
    // width of 40 give x = 35.
    if (!wordWrap_ && alignment_ == taRightJustify)
        x = left_ + width_ - w;
    SetBounds(x, top_, w, r.bottom);
}

void TLabel::TextChanged() {
    AdjustBounds();
    Invalidate();
}

void TLabel::FontChanged() {
    TGraphicControl::FontChanged();
    AdjustBounds();
}

void TLabel::SetAlignment(TAlignment a) {
    alignment_ = a;
    Invalidate();
}

void TLabel::SetTransparent(bool v) {
    transparent_ = v;
    Invalidate();
}

void TLabel::SetAutoSize(bool v) {
    autoSize_ = v;
    AdjustBounds();
}

void TLabel::SetWordWrap(bool v) {
    wordWrap_ = v;
    AdjustBounds();
    Invalidate();
}

void TLabel::Paint(HDC dc) {
    RECT r = ClientRect();
    // An opaque label fills its client area with a brush of color_ made and deleted on each paint;
    // a transparent one leaves what lies beneath.
    if (!transparent_) {
        HBRUSH b = CreateSolidBrush(ColorToRGB(color_));
        FillRect(dc, &r, b);
        DeleteObject(b);
    }
    HGDIOBJ old = SelectObject(dc, font_.Handle());
    SetBkMode(dc, TRANSPARENT);
    // A disabled label draws its text in clGrayText, over whatever background is there.
    SetTextColor(dc, ColorToRGB(enabled_ ? font_.Color() : clGrayText));
    DrawTextA(dc, caption_.c_str(), -1, &r, DrawFlags());
    SelectObject(dc, old);
}

} // namespace forms
