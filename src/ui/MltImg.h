// The multi-image sheet: up to 16 album pictures laid out as a grid of 2 x 2,
// 3 x 3 or 4 x 4 cells and written as one new picture (JPEG or BMP) of the
// size chosen in the Image Format dialog. Cells are filled from the album's
// selection, by picture files dropped from the shell (through the window's
// own image engine) and by dragging one cell's picture onto another.
#pragma once

#include "forms/Library.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

class CImageOpe;

struct MultiImageCell {
    int32_t sourceIndex = -1; // album index; -1 for a dropped file and an empty cell
    uint32_t width = 0;       // 0: empty
    uint32_t height = 0;
    char pictureFile[MAX_PATH] = {};
    char thumbnailFile[MAX_PATH] = {};
    bool Empty() const { return width == 0 || height == 0; }
};

// The size of a cell's image in a panel of pw x ph for a picture of w x h
// (tested against 4:3, not against the panel); an empty cell takes the panel.
SIZE FitCellSize(unsigned pw, unsigned ph, unsigned w, unsigned h);
// The colour of the grid lines on a background: white on 0x808080, else the
// inverse colour.
uint32_t GridLineColor(uint32_t back);
// Whether a dropped file may go into a cell: album files never do (their
// reader would start a new main album).
bool DropAllowed(const std::string& path);

class TfrmMltImg : public forms::TForm {
public:
    explicit TfrmMltImg(forms::TComponent* AOwner);
    ~TfrmMltImg() override;

    // Components, in the form's order.
    forms::TPanel* pnlMI;
    forms::TGroupBox* gbNum;
    forms::TComboBox* cbNum;
    forms::TButton* btnBColor;
    forms::TButton* btnSave;
    forms::TButton* btnClose;
    forms::TColorDialog* dlgColor;
    forms::TSaveDialog* dlgSave;
    forms::TPopupMenu* pmMulti;
    forms::TMenuItem* pmDelete;

    static constexpr int MaxCells = 16;

    CImageOpe* engine = nullptr;
    MultiImageCell cells[MaxCells];
    std::vector<std::string> droppedList;
    int32_t dropCell = 0;
    forms::TPanel* cellPanels[MaxCells] = {};
    forms::TImage* cellImages[MaxCells] = {};
    forms::TShape* vLines[3] = {};
    forms::TShape* hLines[3] = {};
    int32_t cellCount = 9;
    int32_t columns = 3;
    uint32_t backColor = 0xFFFFFF;
    // True when the last composition ended on the progress window's Stop.
    bool stopped = false;

    void LoadFromAlbum();
    void SetCellCount(int n);
    void DrawGridLines(int k);
    void FitCellImage(int cell);
    void SetBackColor(uint32_t colour);
    void AddDroppedFiles();
    void AddToCell(const std::string& path, int cell);
    bool ComposeSheet(const std::string& path);
    bool ConfirmOverwrite(const std::string& path);
    // Empties a cell's record and its image.
    void ClearCell(int cell);

    void FormCreate(forms::TObject* Sender);
    void FormShow(forms::TObject* Sender);
    void FormClose(forms::TObject* Sender, forms::TCloseAction& Action);
    void FormDestroy(forms::TObject* Sender);
    void cbNumChange(forms::TObject* Sender);
    void btnBColorClick(forms::TObject* Sender);
    void btnSaveClick(forms::TObject* Sender);
    void btnCloseClick(forms::TObject* Sender);
    void pmDeleteClick(forms::TObject* Sender);
    void CellDragOver(forms::TObject* Sender, forms::TObject* Source, int X, int Y,
                      forms::TDragState State, bool& Accept);
    void CellDragDrop(forms::TObject* Sender, forms::TObject* Source, int X, int Y);

    void OnDropFiles(forms::TMessage& m);
    void OnImageAdded(forms::TMessage& m);

protected:
    void Dispatch(forms::TMessage& m) override;
};

extern TfrmMltImg* frmMltImg;
