// A grid of strings with fixed header rows and columns, whole-row selection
// and an in-place cell editor.
#pragma once

#include "forms/StdCtrls.h"

#include <functional>
#include <string>
#include <vector>

namespace forms {

// Bit flags, combined with | into a TGridOptions value. Of these, the grid's code reads
// goVertLine, goHorzLine, goColSizing, goEditing and goRowSelect.
enum TGridOption : unsigned {
    goFixedVertLine = 1,
    goFixedHorzLine = 2,
    goVertLine = 4,
    goHorzLine = 8,
    goColSizing = 16,
    goEditing = 32,
    goRowSelect = 64,
    goAlwaysShowEditor = 128,
    goThumbTracking = 256
};
using TGridOptions = unsigned;

using TSetEditEvent =
    std::function<void(TObject* Sender, int ACol, int ARow, const std::string& Value)>;

class TStringGrid;

// The cell editor of a string grid (owned by the grid, not by the form).
class TInplaceEdit : public TCustomEdit {
public:
    explicit TInplaceEdit(TStringGrid* grid);
    void KeyDown(WORD& Key, TShiftState Shift) override;
    // These three keys are the ones this edit claims; its KeyDown then passes each of them to the
    // grid.
    bool WantsKey(WORD key) override {
        return key == VK_RETURN || key == VK_ESCAPE || key == VK_TAB;
    }

protected:
    void CreateParams(TCreateParams& p) override;
    void Change() override;

private:
    bool AtLeftSide() const;
    bool AtRightSide() const;
    int TextLength() const;
    // The grid that receives this editor's text changes and forwarded keys.
    TStringGrid* grid_;
};

class TStringGrid : public TCustomControl {
public:
    explicit TStringGrid(TComponent* AOwner);

    int ColCount() const { return colCount_; }
    void SetColCount(int n);
    int RowCount() const { return rowCount_; }
    void SetRowCount(int n);
    // These are plain fields. Changing one repaints nothing and moves no cell; the clamping in
    // MoveCurrent and the size setters picks up the new value later.
    int FixedCols = 1;
    int FixedRows = 1;
    int DefaultColWidth() const { return defaultColWidth_; }
    void SetDefaultColWidth(int w);
    int DefaultRowHeight() const { return rowHeight_; }
    void SetDefaultRowHeight(int h);
    int ColWidths(int c) const;
    void SetColWidths(int c, int w);

    std::string Cells(int c, int r) const;
    void SetCells(int c, int r, const std::string& s);

    // The current cell; setting it selects and shows it and runs OnClick.
    int Row() const { return row_; }
    void SetRow(int r);
    int Col() const { return col_; }
    void SetCol(int c);
    int TopRow() const { return topRow_; }
    void SetTopRow(int r);
    int VisibleRowCount() const;

    TGridOptions Options() const { return options_; }
    void SetOptions(TGridOptions o);
    bool EditorMode() const;
    void SetEditorMode(bool v);

    // Cell at a client point; -1, -1 outside the cells.
    void MouseToCell(int X, int Y, int& ACol, int& ARow) const;
    RECT CellRect(int c, int r) const;

    // Called after each editor change, with the cell already holding the value. The handler may
    // rewrite the cell with SetCells, and the editor then shows the result.
    TSetEditEvent OnSetEditText;

    void KeyDown(WORD& Key, TShiftState Shift) override;
    void KeyPress(char& Key) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

protected:
    // Lets the editor call the protected EditorTextChanged.
    friend class TInplaceEdit;
    void CreateParams(TCreateParams& p) override;
    void InitWnd() override;
    void PaintFace(HDC dc) override;
    void Dispatch(TMessage& m) override;
    void Resized() override;
    bool ClicksFromMouse() const override { return false; }
    void MoveCurrent(int c, int r);
    void UpdateScroll();
    void EditorTextChanged(const std::string& text);
    void ShowEditor();
    void HideEditor();
    int ColumnBorderAt(int x) const;

private:
    int colCount_ = 5, rowCount_ = 5;
    int defaultColWidth_ = 64, rowHeight_ = 24;
    std::vector<int> colWidths_;
    // Indexed [column][row]; every inner vector has rowCount_ entries.
    std::vector<std::vector<std::string>> cells_;
    // Starting at 1 puts the current and top rows on the first non-fixed cell for the default one
    // fixed row and column.
    int row_ = 1, col_ = 1, topRow_ = 1;
    TGridOptions options_ = goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine;
    TInplaceEdit* editor_ = nullptr;
    // Set while the grid itself writes editor text or stores an edit, so the editor's Change
    // doesn't store it a second time.
    bool inEditorChange_ = false;
    // sizingCol_ is -1 when no column drag is running; the other two hold the mouse x and the
    // width at the drag's start.
    int sizingCol_ = -1, sizingStartX_ = 0, sizingStartWidth_ = 0;
};

} // namespace forms
