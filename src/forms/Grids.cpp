/*
 * Implements a string grid that draws its cells one by one and an edit control laid over the
 * current cell for typing. Text is stored by column, as cells_[c][r]. The current cell is kept
 * inside the non-fixed area, and the grid scrolls only vertically, with topRow_ mapped to the
 * Windows scroll bar. Each editor change goes through EditorTextChanged into the cell and then to
 * OnSetEditText, and inEditorChange_ stops the grid's own SetText calls from coming back as edits.
 * Navigation keys pressed in the editor are handed to the grid's KeyDown, and the open editor is
 * moved again when the top row or a column width changes.
 */
#include "forms/Grids.h"

#include <algorithm>

namespace forms {

// The editor starts hidden and out of the tab order; only ShowEditor makes it visible.
TInplaceEdit::TInplaceEdit(TStringGrid* grid) : TCustomEdit(grid), grid_(grid) {
    visible_ = false;
    TabStop = false;
}

// Clears every extended style the base set, so the editor has no frame of its own. ES_AUTOHSCROLL
// lets typing go on past the cell's width instead of stopping at the edge.
void TInplaceEdit::CreateParams(TCreateParams& p) {
    TCustomEdit::CreateParams(p);
    p.ExStyle = 0;
    p.Style |= ES_AUTOHSCROLL;
}

// Every text change reaches the grid, including SetText calls; the grid drops the ones it makes
// itself while inEditorChange_ is set.
void TInplaceEdit::Change() {
    TCustomEdit::Change();
    grid_->EditorTextChanged(GetText());
}

// The caret at the start of the text (or the whole text selected): a Left
// there has nowhere to go in the editor and is the grid's.
bool TInplaceEdit::AtLeftSide() const {
    // With text "abc": caret at 0 gives start 0, end 0, true; all selected gives end 3, true; a
    // selection of 0..2 gives false, so Left stays in the editor.
    const int start = SelStart(), end = start + SelLength();
    return start == 0 && (end == 0 || end == TextLength());
}

// The caret at the end of the text (or the whole text selected).
bool TInplaceEdit::AtRightSide() const {
    // With text "abc": caret at 3 gives start = end = 3, true; a selection of 1..3 gives start 1,
    // end 3, false.
    const int start = SelStart(), end = start + SelLength();
    return (start == 0 || end == start) && end == TextLength();
}

int TInplaceEdit::TextLength() const {
    // Before the window exists the length is 0, so both side tests treat the text as empty.
    return handle_ ? GetWindowTextLengthA(handle_) : 0;
}

void TInplaceEdit::KeyDown(WORD& Key, TShiftState Shift) {
    // Return, Escape, Up, Down, the page keys and Tab always go to the grid; Left and Right go
    // only when the caret can move no further that way.
    bool toGrid = false;
    switch (Key) {
    case VK_RETURN:
    case VK_ESCAPE:
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_TAB:
        toGrid = true;
        break;
    case VK_LEFT:
        toGrid = AtLeftSide();
        break;
    case VK_RIGHT:
        toGrid = AtRightSide();
        break;
    default:
        break;
    }
    if (!toGrid) {
        TCustomEdit::KeyDown(Key, Shift);
        return;
    }
    // The grid's key handling (and its OnKeyDown) sees these keys.
    WORD k = Key;
    // Clearing Key stops the edit from acting on the key too; the grid works on its own copy, so
    // changes it makes to k don't come back here.
    Key = 0;
    grid_->KeyDown(k, Shift);
}

// ---------------------------------------------------------------------------

TStringGrid::TStringGrid(TComponent* AOwner) : TCustomControl(AOwner) {
    TabStop = true;
    color_ = clWindow;
    width_ = 320;
    height_ = 120;
    // Storage and widths are sized from the default 5 x 5 counts; SetColCount and SetRowCount
    // resize them later.
    cells_.assign(colCount_, std::vector<std::string>(rowCount_));
    colWidths_.assign(colCount_, defaultColWidth_);
}

void TStringGrid::CreateParams(TCreateParams& p) {
    TCustomControl::CreateParams(p);
    // The grid has a vertical scroll bar only; columns never scroll.
    p.Style |= WS_VSCROLL;
    // One tab stop of its own: as a control parent, the dialog's Tab would
    // look only among its children (the hidden cell editor) and pass it by.
    p.ExStyle = (p.ExStyle & ~WS_EX_CONTROLPARENT) | WS_EX_CLIENTEDGE;
}

void TStringGrid::InitWnd() {
    TCustomControl::InitWnd();
    // The scroll bar can be set only once the window exists, and UpdateScroll returns early before
    // then.
    UpdateScroll();
}

void TStringGrid::SetColCount(int n) {
    n = std::max(n, 1);
    colCount_ = n;
    // New columns get rowCount_ empty strings, and the text of removed columns is dropped.
    cells_.resize(n, std::vector<std::string>(rowCount_));
    colWidths_.resize(n, defaultColWidth_);
    // The min keeps the lower bound at or below n - 1 when every column is fixed. Example: 3
    // columns, FixedCols 1, col_ 4 becomes 2.
    col_ = std::clamp(col_, std::min(FixedCols, n - 1), n - 1);
    Invalidate();
}

void TStringGrid::SetRowCount(int n) {
    n = std::max(n, 1);
    rowCount_ = n;
    for (auto& c : cells_)
        c.resize(n);
    // A current row past the new end moves to the last row.
    if (row_ >= n)
        row_ = std::max(n - 1, std::min(FixedRows, n - 1));
    // A top row past the new end goes back to the first scrollable row.
    if (topRow_ >= n)
        topRow_ = std::min(FixedRows, n - 1);
    UpdateScroll();
    Invalidate();
}

void TStringGrid::SetDefaultColWidth(int w) {
    defaultColWidth_ = w;
    // Resets the width of every column, which discards widths set through SetColWidths.
    colWidths_.assign(colCount_, w);
    Invalidate();
}

void TStringGrid::SetDefaultRowHeight(int h) {
    // The height is kept at 1 or more because VisibleRowCount and MouseToCell divide by it.
    rowHeight_ = std::max(h, 1);
    UpdateScroll();
    Invalidate();
}

int TStringGrid::ColWidths(int c) const {
    // An out-of-range column reads as width 0, while SetColWidths throws for it.
    return c >= 0 && c < colCount_ ? colWidths_[c] : 0;
}

void TStringGrid::SetColWidths(int c, int w) {
    if (c < 0 || c >= colCount_)
        throw Exception("Grid index out of range");
    // A negative width is stored as 0, and an open editor is moved to fit the new column layout.
    colWidths_[c] = std::max(w, 0);
    if (EditorMode())
        ShowEditor();
    Invalidate();
}

std::string TStringGrid::Cells(int c, int r) const {
    // An out-of-range read gives an empty string, while SetCells throws.
    if (c < 0 || c >= colCount_ || r < 0 || r >= rowCount_)
        return std::string();
    return cells_[c][r];
}

void TStringGrid::SetCells(int c, int r, const std::string& s) {
    if (c < 0 || c >= colCount_ || r < 0 || r >= rowCount_)
        throw Exception("Grid index out of range");
    cells_[c][r] = s;
    // A visible editor over this cell takes the new text, except while the editor's own change is
    // being stored, when it already shows that text.
    if (editor_ && editor_->Visible() && c == col_ && r == row_ && !inEditorChange_)
        editor_->SetText(s);
    // Only this cell is repainted; a row scrolled above the top gives an empty rect.
    RECT rc = CellRect(c, r);
    if (handle_)
        InvalidateRect(handle_, &rc, TRUE);
}

int TStringGrid::VisibleRowCount() const {
    int fixedHeight = FixedRows * rowHeight_;
    // Example: client height 120, row height 24, one fixed row gives (120 - 24) / 24 = 4. The
    // result is at least 1, even when the fixed rows fill the client area.
    return std::max((ClientHeight() - fixedHeight) / rowHeight_, 1);
}

RECT TStringGrid::CellRect(int c, int r) const {
    RECT rc{0, 0, 0, 0};
    if (c < 0 || c >= colCount_ || r < 0 || r >= rowCount_)
        return rc;
    // Non-fixed rows above topRow_ are scrolled out and give an empty rect; rows below the client
    // area still get coordinates past the bottom.
    if (r >= FixedRows && r < topRow_)
        return rc;
    int x = 0;
    for (int i = 0; i < c; ++i)
        x += colWidths_[i];
    // Fixed rows stay at the top and the others follow them, offset by topRow_. Example: one fixed
    // row, topRow_ 3, height 24: row 4 is at (1 + 4 - 3) * 24 = 48.
    int y = r < FixedRows ? r * rowHeight_ : (FixedRows + r - topRow_) * rowHeight_;
    return {x, y, x + colWidths_[c], y + rowHeight_};
}

void TStringGrid::MouseToCell(int X, int Y, int& ACol, int& ARow) const {
    ACol = -1;
    ARow = -1;
    if (X < 0 || Y < 0)
        return;
    int x = 0;
    for (int c = 0; c < colCount_; ++c) {
        // Columns are tested left to right against their right edges, so a point right of the last
        // column leaves ACol at -1.
        if (X < x + colWidths_[c]) {
            ACol = c;
            break;
        }
        x += colWidths_[c];
    }
    int line = Y / rowHeight_;
    int r = line < FixedRows ? line : topRow_ + line - FixedRows;
    if (r < rowCount_)
        ARow = r;
    // A miss in either direction reports both values as -1.
    if (ACol < 0 || ARow < 0) {
        ACol = -1;
        ARow = -1;
    }
}

void TStringGrid::SetTopRow(int r) {
    // This is the highest top row that still fills the view: 10 rows with 4 visible gives 6,
    // showing rows 6 to 9. The max keeps it at FixedRows when all rows fit.
    int maxTop = std::max(FixedRows, rowCount_ - VisibleRowCount());
    r = std::clamp(r, std::min(FixedRows, rowCount_ - 1), maxTop);
    // Scrolling to the same row returns early, without repainting or moving the editor.
    if (r == topRow_)
        return;
    topRow_ = r;
    // An open editor follows its cell to the cell's new y position.
    if (EditorMode())
        ShowEditor();
    UpdateScroll();
    Invalidate();
}

void TStringGrid::UpdateScroll() {
    if (!handle_)
        return;
    // The range counts only non-fixed rows, and position 0 means topRow_ == FixedRows. Example: 10
    // rows, one fixed, 4 visible gives range 0..8 and page 4; topRow_ 6 gives position 5, whose
    // page ends at 8.
    int scrollable = rowCount_ - FixedRows;
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    si.nMax = std::max(scrollable - 1, 0);
    si.nPage = static_cast<UINT>(VisibleRowCount());
    si.nPos = topRow_ - FixedRows;
    SetScrollInfo(handle_, SB_VERT, &si, TRUE);
}

void TStringGrid::MoveCurrent(int c, int r) {
    // The target is clamped into the non-fixed area, or to index 0 when every row or column is
    // fixed.
    c = std::clamp(c, std::min(FixedCols, colCount_ - 1), colCount_ - 1);
    r = std::clamp(r, std::min(FixedRows, rowCount_ - 1), rowCount_ - 1);
    bool changed = c != col_ || r != row_;
    // The editor is hidden before col_ and row_ change. Each keystroke is already stored in the
    // cell, so no text is lost.
    if (changed && EditorMode())
        HideEditor();
    col_ = c;
    row_ = r;
    // Scrolls as little as needed. Example: 4 rows visible, topRow_ 1; moving to row 7 calls
    // SetTopRow(4), which shows rows 4 to 7.
    if (row_ >= FixedRows && row_ < topRow_)
        SetTopRow(row_);
    else if (row_ >= topRow_ + VisibleRowCount())
        SetTopRow(row_ - VisibleRowCount() + 1);
    Invalidate();
    // Click runs only when the cell actually changed, and only after the view has scrolled to show
    // it.
    if (changed)
        Click();
}

void TStringGrid::SetRow(int r) {
    MoveCurrent(col_, r);
}

void TStringGrid::SetCol(int c) {
    MoveCurrent(c, row_);
}

void TStringGrid::SetOptions(TGridOptions o) {
    options_ = o;
    // Turning editing off or turning row selection on closes an open editor.
    if (!(o & goEditing) || (o & goRowSelect))
        HideEditor();
    Invalidate();
}

bool TStringGrid::EditorMode() const {
    return editor_ && editor_->Visible();
}

void TStringGrid::SetEditorMode(bool v) {
    // A request to open the editor is ignored unless goEditing is set and goRowSelect is not.
    if (v && (options_ & goEditing) && !(options_ & goRowSelect))
        ShowEditor();
    else if (!v)
        HideEditor();
}

void TStringGrid::ShowEditor() {
    // The editor is created on first use, as a child of the grid, with the grid's font; later font
    // changes are not copied to it.
    if (!editor_) {
        editor_ = new TInplaceEdit(this);
        editor_->SetParent(this);
        editor_->Font()->Assign(font_);
    }
    RECT rc = CellRect(col_, row_);
    // The editor sits 1 pixel in from the cell's left and top edges and ends at the cell's right
    // and bottom edges.
    editor_->SetBounds(rc.left + 1, rc.top + 1, rc.right - rc.left - 1, rc.bottom - rc.top - 1);
    // The flag makes the editor's Change ignore this load, so opening the editor neither rewrites
    // the cell nor fires OnSetEditText.
    inEditorChange_ = true;
    editor_->SetText(Cells(col_, row_));
    inEditorChange_ = false;
    editor_->SetVisible(true);
    // Focus moves to the editor only when the grid has it, so opening the editor from code takes
    // no focus from another control.
    if (handle_ && GetFocus() == handle_)
        editor_->SetFocus();
}

void TStringGrid::HideEditor() {
    if (editor_ && editor_->Visible()) {
        // If the editor had focus, focus goes back to the grid so that keys keep arriving
        // somewhere visible.
        bool hadFocus = editor_->Focused();
        editor_->SetVisible(false);
        if (hadFocus && handle_)
            ::SetFocus(handle_);
        Invalidate();
    }
}

void TStringGrid::EditorTextChanged(const std::string& text) {
    // Changes made by the grid's own SetText calls, including those from a handler calling
    // SetCells, come back here and are dropped.
    if (inEditorChange_)
        return;
    inEditorChange_ = true;
    try {
        cells_[col_][row_] = text;
        if (OnSetEditText)
            OnSetEditText(this, col_, row_, text);
    } catch (...) {
        // The flag is reset before the exception is rethrown, so later keystrokes are still
        // stored.
        inEditorChange_ = false;
        throw;
    }
    inEditorChange_ = false;
    // The handler may have corrected the cell; the editor shows the result.
    if (editor_ && cells_[col_][row_] != editor_->Text()) {
        inEditorChange_ = true;
        editor_->SetText(cells_[col_][row_]);
        editor_->SetSelStart(static_cast<int>(cells_[col_][row_].size()));
        inEditorChange_ = false;
    }
    RECT rc = CellRect(col_, row_);
    InvalidateRect(handle_, &rc, TRUE);
}

int TStringGrid::ColumnBorderAt(int x) const {
    // Returns the column whose right border is within 2 pixels of x. Widths 64, 64: x 66 gives
    // column 0, x 100 gives -1. When borders are close together, the first match wins.
    int edge = 0;
    for (int c = 0; c < colCount_; ++c) {
        edge += colWidths_[c];
        if (std::abs(x - edge) <= 2)
            return c;
    }
    return -1;
}

void TStringGrid::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    // A click focuses the grid first, so key handling and editor focus follow from it.
    if (handle_ && GetFocus() != handle_ && CanFocus())
        ::SetFocus(handle_);
    if (Button == mbLeft) {
        // Sizing starts only from a border inside the fixed header rows, and that press skips cell
        // selection.
        if ((options_ & goColSizing) && Y < FixedRows * rowHeight_) {
            int c = ColumnBorderAt(X);
            if (c >= 0) {
                sizingCol_ = c;
                sizingStartX_ = X;
                sizingStartWidth_ = colWidths_[c];
                TCustomControl::MouseDown(Button, Shift, X, Y);
                return;
            }
        }
        int c, r;
        MouseToCell(X, Y, c, r);
        // Clicks on fixed cells or outside the cells leave the current cell as it is; a double
        // click on a cell opens the editor when goEditing is set.
        if (c >= FixedCols && r >= FixedRows) {
            MoveCurrent(c, r);
            if ((Shift & ssDouble) && (options_ & goEditing))
                SetEditorMode(true);
        }
    }
    TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TStringGrid::MouseMove(TShiftState Shift, int X, int Y) {
    // The width follows the mouse from where the drag started: width 64 at X 100 with the mouse at
    // 130 gives 94. It never goes below 4.
    if (sizingCol_ >= 0)
        SetColWidths(sizingCol_, std::max(sizingStartWidth_ + X - sizingStartX_, 4));
    TCustomControl::MouseMove(Shift, X, Y);
}

void TStringGrid::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    // Releasing any button ends a column drag.
    sizingCol_ = -1;
    TCustomControl::MouseUp(Button, Shift, X, Y);
}

void TStringGrid::KeyDown(WORD& Key, TShiftState Shift) {
    // The base handler runs first, and the grid then acts on whatever Key it leaves.
    TCustomControl::KeyDown(Key, Shift);
    switch (Key) {
    case VK_UP:
        MoveCurrent(col_, row_ - 1);
        break;
    case VK_DOWN:
        MoveCurrent(col_, row_ + 1);
        break;
    case VK_LEFT:
        if (!(options_ & goRowSelect))
            MoveCurrent(col_ - 1, row_);
        break;
    case VK_RIGHT:
        if (!(options_ & goRowSelect))
            MoveCurrent(col_ + 1, row_);
        break;
    case VK_PRIOR:
        // The page keys move by one view of rows; MoveCurrent clamps at the ends and scrolls.
        MoveCurrent(col_, row_ - VisibleRowCount());
        break;
    case VK_NEXT:
        MoveCurrent(col_, row_ + VisibleRowCount());
        break;
    case VK_HOME:
        // Home goes to the first non-fixed row and End to the last row; the column stays the same.
        MoveCurrent(col_, FixedRows);
        break;
    case VK_END:
        MoveCurrent(col_, rowCount_ - 1);
        break;
    case VK_F2:
        SetEditorMode(true);
        break;
    case VK_RETURN:
        // Return opens the editor, or closes it when open; the edits are already in the cell.
        SetEditorMode(!EditorMode());
        break;
    case VK_ESCAPE:
    // Escape and Tab close the editor without restoring the old text, because each change was
    // already written to the cell.
    case VK_TAB:
        HideEditor();
        break;
    default:
        return;
    }
}

void TStringGrid::KeyPress(char& Key) {
    TCustomControl::KeyPress(Key);
    // A printable key typed on the grid opens the editor with that character as its whole text.
    // This SetText runs without the flag, so the character is stored in the cell and OnSetEditText
    // fires. Key is cleared so nothing else acts on it.
    if (Key >= ' ' && (options_ & goEditing) && !(options_ & goRowSelect) && !EditorMode()) {
        ShowEditor();
        if (editor_) {
            editor_->SetFocus();
            editor_->SetText(std::string(1, Key));
            editor_->SetSelStart(1);
        }
        Key = 0;
    }
}

void TStringGrid::Resized() {
    TCustomControl::Resized();
    // Keeps the scroll page size matched to the new client height.
    UpdateScroll();
}

void TStringGrid::Dispatch(TMessage& m) {
    switch (m.Msg) {
    case WM_GETDLGCODE:
        // Arrow keys and characters come to the grid instead of moving focus around the dialog;
        // Tab is not claimed, so it still leaves the grid.
        m.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
        return;
    case WM_VSCROLL: {
        // Every scroll action goes through SetTopRow, which clamps the row and updates the bar.
        int page = VisibleRowCount();
        switch (LOWORD(m.WParam)) {
        case SB_LINEUP:
            SetTopRow(topRow_ - 1);
            break;
        case SB_LINEDOWN:
            SetTopRow(topRow_ + 1);
            break;
        case SB_PAGEUP:
            SetTopRow(topRow_ - page);
            break;
        case SB_PAGEDOWN:
            SetTopRow(topRow_ + page);
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: {
            SCROLLINFO si{};
            si.cbSize = sizeof si;
            // The tracking position is used for both thumb codes; during a drag nPos keeps its old
            // value until release.
            si.fMask = SIF_TRACKPOS;
            GetScrollInfo(handle_, SB_VERT, &si);
            // Scroll position 0 is the first non-fixed row.
            SetTopRow(FixedRows + si.nTrackPos);
            break;
        }
        default:
            break;
        }
        return;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        TCustomControl::Dispatch(m);
        Invalidate();
        return;
    default:
        TCustomControl::Dispatch(m);
    }
}

void TStringGrid::PaintFace(HDC dc) {
    // The font and pen are restored at the end and the created pen is deleted; system colour
    // brushes are not deleted.
    HGDIOBJ oldFont = SelectObject(dc, font_.Handle());
    SetBkMode(dc, TRANSPARENT);
    HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
    HBRUSH highlight = GetSysColorBrush(COLOR_HIGHLIGHT);
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    for (int r = 0; r < rowCount_; ++r) {
        // Scrolled-out rows are skipped, and each row stops at its first cell below the client
        // area.
        if (r >= FixedRows && r < topRow_)
            continue;
        for (int c = 0; c < colCount_; ++c) {
            RECT rc = CellRect(c, r);
            if (rc.top >= ClientHeight())
                break;
            bool fixed = c < FixedCols || r < FixedRows;
            // With goRowSelect every non-fixed cell of the current row is highlighted; otherwise
            // only the current cell is.
            bool selected = !fixed && r == row_ && ((options_ & goRowSelect) || c == col_);
            if (fixed) {
                FillRect(dc, &rc, face);
                RECT e = rc;
                DrawEdge(dc, &e, BDR_RAISEDINNER, BF_RECT);
                SetTextColor(dc, ColorToRGB(clBtnText));
            } else if (selected) {
                FillRect(dc, &rc, highlight);
                SetTextColor(dc, ColorToRGB(clHighlightText));
            } else {
                SetTextColor(dc, ColorToRGB(font_.Color()));
            }
            // Grid lines are drawn only for non-fixed cells, on the last pixel column and last
            // pixel row of each cell.
            if (!fixed && (options_ & goVertLine)) {
                MoveToEx(dc, rc.right - 1, rc.top, nullptr);
                LineTo(dc, rc.right - 1, rc.bottom);
            }
            if (!fixed && (options_ & goHorzLine)) {
                MoveToEx(dc, rc.left, rc.bottom - 1, nullptr);
                LineTo(dc, rc.right, rc.bottom - 1);
            }
            // Text is inset 2 pixels on each side, drawn as one centred line, cut off with an
            // ellipsis; DT_NOPREFIX shows "&" as it is.
            RECT tr = rc;
            tr.left += 2;
            tr.right -= 2;
            DrawTextA(dc, cells_[c][r].c_str(), -1, &tr,
                      DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
        }
    }
    SelectObject(dc, oldPen);
    DeleteObject(pen);
    SelectObject(dc, oldFont);
}

} // namespace forms
