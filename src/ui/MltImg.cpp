/*
 * Builds and runs the multi-image sheet window: a white panel holding up to 16 cell panels, each
 * with a stretched image, split by dotted grid lines into 2 x 2, 3 x 3 or 4 x 4. A cell's record
 * in cells holds its picture size and files, and its image shows the thumbnail. Showing the window
 * fills cells from the album selection. Shell drops go through the window's own CImageOpe, and its
 * WM_IMAGEADDED message fills the cell. Save asks the Image Format dialog for format and size,
 * then ComposeSheet loads each cell's picture file, fits it into its share of one canvas and
 * writes it; main menus stay disabled from show until close.
 */
#include "ui/MltImg.h"

#include "engine/Boxes.h"
#include "engine/Frames.h"
#include "engine/Image.h"
#include "engine/Lang.h"
#include "engine/Messages.h"
#include "engine/Profile.h"
#include "imaging/Imaging.h"
#include "ui/Icon.h"
#include "ui/ImgFmt.h"
#include "ui/PBar.h"
#include "ui/XqwMain.h"
#include "ui/XqwProgress.h"

#include <shellapi.h>

#include <algorithm>
#include <cstring>

using namespace forms;
using namespace xqw;

TfrmMltImg* frmMltImg = nullptr;

namespace {

constexpr const char* kEmpty = "";

// Copies at most MAX_PATH - 1 characters and always terminates, so a longer path is cut instead of
// running past the record's fixed field.
void CopyPath(char (&field)[MAX_PATH], const std::string& text) {
    const size_t n = std::min(text.size(), static_cast<size_t>(MAX_PATH - 1));
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

std::string LangText(const char* key) {
    return g_Lang ? g_Lang->GetText(key) : std::string();
}

// Frees an imaging handle and nulls the variable, so freeing the same variable again does nothing;
// ComposeSheet relies on this when it frees canvas, selections and fitted pictures on every path.
void FreeHandle(HGLOBAL& h) {
    if (h)
        ImgFree(h);
    h = nullptr;
}

} // namespace

// A picture wider than 4:3 takes the full panel width and a scaled height; any other takes the
// full height and a scaled width. E.g. panel 79 x 61, picture 640 x 360: 1920 > 1440, so 79 x
// 79*360/640 = 79 x 44. Picture 480 x 640: 1440 < 2560, so 61*480/640 = 45 x 61. Division
// truncates.
SIZE FitCellSize(unsigned pw, unsigned ph, unsigned w, unsigned h) {
    if (w == 0 || h == 0)
        return {static_cast<LONG>(pw), static_cast<LONG>(ph)};
    if (w * 3 > h * 4)
        return {static_cast<LONG>(pw), static_cast<LONG>(pw * h / w)};
    return {static_cast<LONG>(ph * w / h), static_cast<LONG>(ph)};
}

uint32_t GridLineColor(uint32_t back) {
    // The inverse of 0x808080 is 0x7F7F7F, nearly the same grey, so white is used there instead.
    return back == 0x808080 ? 0xFFFFFF : (~back & 0xFFFFFF);
}

bool DropAllowed(const std::string& path) {
    const std::string ext = AnsiLowerCase(FileName(path).GetExt());
    return ext != "qka" && ext != "wta";
}

// Only the fixed controls are built here; cell panels, images and grid lines come in FormCreate.
// The combo's items 4, 9 and 16 sit at indexes 0 to 2, which SetCellCount maps as n - 2 for n
// columns.
TfrmMltImg::TfrmMltImg(TComponent* AOwner) : TForm(AOwner) {
    Name = "frmMltImg";
    SetBorderStyle(bsSingle);
    SetBorderIcons(biSystemMenu | biMinimize);
    SetFormStyle(fsStayOnTop);
    Position = poMainFormCenter;
    SetClientSize(393, 208);
    SetCaption("Multi Image");

    pnlMI = new TPanel(this);
    pnlMI->Name = "pnlMI";
    pnlMI->SetParent(this);
    pnlMI->SetBevelOuter(bvNone);
    pnlMI->SetBounds(10, 10, 240, 186);
    pnlMI->SetColor(clWhite);

    gbNum = new TGroupBox(this);
    gbNum->Name = "gbNum";
    gbNum->SetParent(this);
    // Wide enough for its caption in the caption file's font, centred over
    // the buttons below.
    gbNum->SetBounds(260, 8, 128, 52);
    gbNum->SetCaption("Number of images");
    cbNum = new TComboBox(this);
    cbNum->Name = "cbNum";
    cbNum->Style = csDropDownList;
    cbNum->SetParent(gbNum);
    cbNum->SetBounds(14, 20, 100, 21);
    for (const char* s : {"4", "9", "16"})
        cbNum->Items()->Add(s);
    cbNum->SetItemIndex(1);

    btnBColor = new TButton(this);
    btnBColor->Name = "btnBColor";
    btnBColor->SetParent(this);
    btnBColor->SetBounds(274, 72, 100, 25);
    btnBColor->SetCaption("Back Color");
    btnSave = new TButton(this);
    btnSave->Name = "btnSave";
    btnSave->SetParent(this);
    btnSave->SetBounds(274, 136, 100, 25);
    btnSave->SetCaption("Save");
    btnSave->SetDefault(true);
    btnClose = new TButton(this);
    btnClose->Name = "btnClose";
    btnClose->SetParent(this);
    btnClose->SetBounds(274, 170, 100, 25);
    btnClose->SetCaption("Close");
    btnClose->Cancel = true;

    dlgColor = new TColorDialog(this);
    dlgColor->Name = "dlgColor";
    dlgSave = new TSaveDialog(this);
    dlgSave->Name = "dlgSave";
    pmMulti = new TPopupMenu(this);
    pmMulti->Name = "pmMulti";
    pmDelete = new TMenuItem(this);
    pmDelete->Name = "pmDelete";
    pmDelete->SetCaption("Delete");
    pmMulti->Items()->Add(pmDelete);

    cbNum->OnChange = Bind(this, &TfrmMltImg::cbNumChange);
    btnBColor->OnClick = Bind(this, &TfrmMltImg::btnBColorClick);
    btnSave->OnClick = Bind(this, &TfrmMltImg::btnSaveClick);
    btnClose->OnClick = Bind(this, &TfrmMltImg::btnCloseClick);
    pmDelete->OnClick = Bind(this, &TfrmMltImg::pmDeleteClick);
    OnCreate = Bind(this, &TfrmMltImg::FormCreate);
    OnShow = Bind(this, &TfrmMltImg::FormShow);
    OnClose = Bind(this, &TfrmMltImg::FormClose);
    OnDestroy = Bind(this, &TfrmMltImg::FormDestroy);
}

// Both the destructor and FormDestroy delete engine; each nulls it, so whichever runs second
// deletes nothing.
TfrmMltImg::~TfrmMltImg() {
    delete engine;
    engine = nullptr;
}

void TfrmMltImg::FormCreate(TObject*) {
    auto over = Bind(this, &TfrmMltImg::CellDragOver);
    auto drop = Bind(this, &TfrmMltImg::CellDragDrop);
    // All 16 cells are created up front and hidden; SetCellCount only positions and shows the
    // first cellCount. A cell's panel and image both carry the cell index in Tag, which the drag,
    // drop and delete handlers read.
    for (int i = 0; i < MaxCells; ++i) {
        TPanel* p = new TPanel(this);
        p->SetParent(pnlMI);
        p->SetBevelOuter(bvNone);
        p->SetCaption("");
        p->DragCursor = crDrag;
        p->PopupMenu = pmMulti;
        p->Tag = i;
        p->OnDragOver = over;
        p->OnDragDrop = drop;
        p->SetVisible(false);
        TImage* im = new TImage(this);
        im->SetParent(p);
        im->SetStretch(true);
        // Only images start a drag, so a drag source is always an image; panels and images both
        // accept drops.
        im->DragMode = dmAutomatic;
        im->DragCursor = crDrag;
        im->PopupMenu = pmMulti;
        im->Tag = i;
        im->OnDragOver = over;
        im->OnDragDrop = drop;
        im->SetVisible(false);
        cellPanels[i] = p;
        cellImages[i] = im;
    }
    // Three lines in each direction are enough for the 4 x 4 grid; DrawGridLines sets their
    // positions and visibility.
    for (int i = 0; i < 3; ++i) {
        for (TShape** line : {&vLines[i], &hLines[i]}) {
            TShape* s = new TShape(this);
            s->SetParent(pnlMI);
            s->Pen()->SetStyle(psDot);
            s->Brush()->SetStyle(bsClear);
            s->SetVisible(false);
            *line = s;
        }
        vLines[i]->SetBounds(0, 0, 1, pnlMI->Height());
        hLines[i]->SetBounds(0, 0, pnlMI->Width(), 1);
    }
    // Registers the window for shell drops, which arrive as WM_DROPFILES in Dispatch; the engine
    // gets this window's handle, and its WM_IMAGEADDED messages come back there too.
    DragAcceptFiles(Handle(), TRUE);
    engine = new CImageOpe(Handle());
    if (g_Lang) {
        g_Lang->ApplyToForm(this);
        SetCaption(g_Lang->GetText("IC_MULTI"));
    }
}

void TfrmMltImg::FormShow(TObject*) {
    // Cells are filled before the grid is laid out, so SetCellCount fits each image to its picture
    // size. The grid starts at 3 x 3, and pushing the panel colour through SetBackColor colours
    // the cell panels and lines to match.
    LoadFromAlbum();
    SetCellCount(3);
    SetBackColor(static_cast<uint32_t>(pnlMI->Color()) & 0xFFFFFF);
}

void TfrmMltImg::FormClose(TObject*, TCloseAction&) {
    if (frmMain) {
        frmMain->EnableMainMenus(true);
        if (frmMain->ExportBar)
            frmMain->ExportBar->ResetHot();
    }
}

void TfrmMltImg::FormDestroy(TObject*) {
    droppedList.clear();
    delete engine;
    engine = nullptr;
}

void TfrmMltImg::ClearCell(int cell) {
    if (cell < 0 || cell >= MaxCells)
        return;
    // The reset record has width 0, which makes Empty() true, so ComposeSheet skips the cell.
    cells[cell] = MultiImageCell{};
    cellImages[cell]->Picture()->Assign(static_cast<const TPicture*>(nullptr));
    cellImages[cell]->SetVisible(false);
}

void TfrmMltImg::LoadFromAlbum() {
    if (frmMain)
        frmMain->EnableMainMenus(false);
    int next = 0;
    // Selected frames are taken in album order until 16 cells are filled; later selected frames
    // are left out. Null entries and unselected frames use no cell.
    if (g_Flames) {
        g_Flames->UpdateSelection();
        for (int i = 0; i < g_Flames->count && next < MaxCells; ++i) {
            const SFrame* frame = g_Flames->Cell(i);
            const AlbumItem* item = g_Flames->Item(i);
            if (!frame || !item || !frame->selected)
                continue;
            // The cell shows the album thumbnail but keeps the album picture file, which
            // ComposeSheet loads at full size.
            cellImages[next]->Picture()->Assign(frame->thumbnail->Picture());
            MultiImageCell& c = cells[next];
            c.sourceIndex = i;
            c.width = item->width;
            c.height = item->height;
            CopyPath(c.pictureFile, item->albumFile);
            CopyPath(c.thumbnailFile, item->thumbnailFile);
            ++next;
        }
    }
    // Cells past the last selected frame are cleared, so nothing from an earlier show remains.
    for (int i = next; i < MaxCells; ++i)
        ClearCell(i);
}

void TfrmMltImg::SetCellCount(int n) {
    n = std::clamp(n, 2, 4);
    cbNum->SetItemIndex(n - 2);
    // With pnlMI 240 x 186 and n = 3: cw = 80, ch = 62, and cell 4 (column 1, row 1) gets bounds
    // 81, 63, 79 x 61. The pixel left free keeps the grid lines at x = 80, 160 and y = 62, 124
    // uncovered.
    const int cw = pnlMI->Width() / n, ch = pnlMI->Height() / n;
    DrawGridLines(n - 1);
    cellCount = n * n;
    columns = n;
    for (int i = 0; i < MaxCells; ++i) {
        if (i < cellCount) {
            cellPanels[i]->SetBounds(cw * (i % n) + 1, ch * (i / n) + 1, cw - 1, ch - 1);
            cellPanels[i]->SetVisible(true);
            FitCellImage(i);
        } else {
            // Hidden cells keep their records, so a larger grid shows them again; ComposeSheet
            // only writes the first cellCount.
            cellPanels[i]->SetVisible(false);
            cellImages[i]->SetVisible(false);
        }
    }
}

void TfrmMltImg::DrawGridLines(int k) {
    // k is the number of lines per direction (columns - 1). Line i lies at (i + 1) times the same
    // integer cell size that SetCellCount uses, so lines fall in the gaps between panels; lines
    // from k on are hidden without being moved.
    const int n = k + 1;
    for (int i = 0; i < 3; ++i) {
        if (i < k) {
            vLines[i]->SetBounds((i + 1) * (pnlMI->Width() / n), 0, 1, pnlMI->Height());
            hLines[i]->SetBounds(0, (i + 1) * (pnlMI->Height() / n), pnlMI->Width(), 1);
        }
        vLines[i]->SetVisible(i < k);
        hLines[i]->SetVisible(i < k);
    }
}

void TfrmMltImg::FitCellImage(int cell) {
    if (cell < 0 || cell >= MaxCells)
        return;
    TPanel* p = cellPanels[cell];
    // Negative panel sizes become 0 before the unsigned FitCellSize. The image is centred in the
    // leftover space: a 79 x 44 image in a 79 x 61 panel gets top (61 - 44) / 2 = 8. An empty cell
    // takes the whole panel.
    const unsigned pw = static_cast<unsigned>(std::max(p->Width(), 0));
    const unsigned ph = static_cast<unsigned>(std::max(p->Height(), 0));
    const SIZE s = FitCellSize(pw, ph, cells[cell].width, cells[cell].height);
    cellImages[cell]->SetBounds((static_cast<int>(pw) - s.cx) / 2,
                                (static_cast<int>(ph) - s.cy) / 2, s.cx, s.cy);
    cellImages[cell]->SetVisible(true);
}

void TfrmMltImg::SetBackColor(uint32_t colour) {
    // Only the low 24 bits are kept; the sheet and every cell panel get this colour, and the lines
    // get GridLineColor of it, repainted through Invalidate.
    backColor = colour & 0xFFFFFF;
    pnlMI->SetColor(static_cast<TColor>(backColor));
    for (TPanel* p : cellPanels)
        p->SetColor(static_cast<TColor>(backColor));
    const auto line = static_cast<TColor>(GridLineColor(backColor));
    for (int i = 0; i < 3; ++i) {
        vLines[i]->Pen()->SetColor(line);
        hLines[i]->Pen()->SetColor(line);
        vLines[i]->Invalidate();
        hLines[i]->Invalidate();
    }
}

void TfrmMltImg::cbNumChange(TObject*) {
    SetCellCount(cbNum->ItemIndex() + 2);
}

void TfrmMltImg::btnBColorClick(TObject*) {
    dlgColor->Color = static_cast<TColor>(backColor);
    if (dlgColor->Execute())
        SetBackColor(static_cast<uint32_t>(dlgColor->Color));
}

void TfrmMltImg::btnCloseClick(TObject*) {
    Close();
}

void TfrmMltImg::pmDeleteClick(TObject*) {
    // PopupComponent is the panel or image the menu was opened on; its Tag is the cell index.
    auto* opener = dynamic_cast<TControl*>(pmMulti->PopupComponent);
    if (!opener || opener->Tag < 0 || opener->Tag >= MaxCells)
        return;
    ClearCell(opener->Tag);
}

void TfrmMltImg::CellDragOver(TObject*, TObject*, int, int, TDragState, bool& Accept) {
    // Every cell accepts any drag; CellDragDrop does the filtering.
    Accept = true;
}

void TfrmMltImg::CellDragDrop(TObject* Sender, TObject* Source, int, int) {
    // Sender may be a panel or an image. The source must be an image, and dropping a cell on
    // itself does nothing.
    auto* target = dynamic_cast<TControl*>(Sender);
    auto* source = dynamic_cast<TImage*>(Source);
    if (!target || !source)
        return;
    const int t = target->Tag, s = source->Tag;
    if (t < 0 || t >= MaxCells || s < 0 || s >= MaxCells || t == s)
        return;
    // The picture and record are copied, not moved: the source cell keeps its own.
    cellImages[t]->Picture()->Assign(source->Picture());
    cells[t] = cells[s];
    FitCellImage(t);
}

void TfrmMltImg::Dispatch(TMessage& m) {
    switch (m.Msg) {
    case WM_DROPFILES:
        OnDropFiles(m);
        break;
    case WM_IMAGEADDED:
        OnImageAdded(m);
        break;
    default:
        TForm::Dispatch(m);
    }
}

// Cleared first so that a refused drop leaves nothing from a previous one.
void TfrmMltImg::OnDropFiles(TMessage& m) {
    droppedList.clear();
    auto drop = reinterpret_cast<HDROP>(m.WParam);
    if (!drop)
        return;
    // Refused while this window takes no files in (work runs, or it is
    // disabled under a box or a dialog); the list is released all the same.
    if (!TakesFilesIn(Handle())) {
        DragFinish(drop);
        return;
    }
    // 0xFFFFFFFF as index asks DragQueryFileA for the number of dropped files.
    const UINT n = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < n; ++i) {
        char path[MAX_PATH] = {};
        if (!DragQueryFileA(drop, i, path, MAX_PATH))
            continue;
        // An album file would go through the album reader, which may start a
        // new main album; it never belongs in a cell.
        if (!DropAllowed(path))
            continue;
        // A file is kept only when the shared image engine counts exactly one image in it; with no
        // shared engine nothing is kept.
        if (g_ImageOpe && g_ImageOpe->CountImages(path) == 1)
            droppedList.push_back(path);
    }
    POINT pt{};
    DragQueryPoint(drop, &pt);
    // The point is in the window's client coordinates; cells are in pnlMI's.
    pt.x -= pnlMI->Left();
    pt.y -= pnlMI->Top();
    // cellCount is a value no visible cell has, so it marks a point over no cell.
    dropCell = cellCount;
    for (int i = 0; i < cellCount; ++i) {
        const RECT r = cellPanels[i]->BoundsRect();
        // Only a cell's inner area counts: its edges and last pixel row and column are excluded,
        // so a point on a boundary hits no cell.
        if (cellPanels[i]->Visible() && pt.x > r.left && pt.x < r.right - 1 && pt.y > r.top &&
            pt.y < r.bottom - 1) {
            dropCell = i;
            break;
        }
    }
    // The paths are already copied into droppedList, so the drop handle is released before the
    // files are added.
    DragFinish(drop);
    // A drop over no visible cell is refused: nothing would show it.
    if (dropCell >= cellCount) {
        droppedList.clear();
        return;
    }
    AddDroppedFiles();
}

void TfrmMltImg::AddDroppedFiles() {
    Screen->SetCursor(crHourGlass);
    // Files fill consecutive cells from the drop cell on: three files dropped on cell 7 of a 3 x 3
    // grid go to cells 7, 8 and 9. Cell 9 is past the visible grid, so OnImageAdded hides its
    // panel, and AddToCell drops indexes of 16 or more.
    for (size_t k = 0; k < droppedList.size(); ++k)
        AddToCell(droppedList[k], dropCell + static_cast<int>(k));
    Screen->SetCursor(crDefault);
}

void TfrmMltImg::AddToCell(const std::string& path, int cell) {
    if (cell < 0 || cell >= MaxCells || !engine || !DropAllowed(path))
        return;
    // The engine is given the cell index; OnImageAdded takes it back from WParam and reads the
    // result from the engine's fields.
    engine->AddImage(path, cell);
}

void TfrmMltImg::OnImageAdded(TMessage& m) {
    const int cell = static_cast<int>(m.WParam);
    if (cell < 0 || cell >= MaxCells || !engine)
        return;
    try {
        // A thumbnail that cannot be loaded leaves the cell's image empty, but the record is still
        // filled from the engine, so its picture file is still composed on save.
        cellImages[cell]->Picture()->LoadFromFile(engine->ThumbnailFile);
    } catch (const Exception&) {
        cellImages[cell]->Picture()->Assign(static_cast<const TPicture*>(nullptr));
    }
    MultiImageCell& c = cells[cell];
    c.sourceIndex = -1;
    // Negative sizes from the engine become 0, which makes the cell empty for ComposeSheet.
    c.width = static_cast<uint32_t>(std::max(engine->Width, 0));
    c.height = static_cast<uint32_t>(std::max(engine->Height, 0));
    CopyPath(c.thumbnailFile, engine->ThumbnailFile);
    CopyPath(c.pictureFile, engine->AlbumFile);
    FitCellImage(cell);
    // Past the visible count the cell keeps its record and image, but its panel stays hidden.
    if (cell >= cellCount) {
        cellPanels[cell]->SetVisible(false);
    }
}

bool TfrmMltImg::ConfirmOverwrite(const std::string& path) {
    if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES)
        return true;
    if (!AskYesNo(Handle(), LangText("MSG_SAVEOW1") + "\n" + LangText("MSG_SAVEOW2")))
        return false;
    Application->ProcessMessages();
    // The old file stays until the new sheet is complete (ComposeSheet
    // writes beside it and replaces it); a read-only one may be replaced.
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    return true;
}

bool TfrmMltImg::ComposeSheet(const std::string& path) {
    std::string caption = Application->Title();
    // Opens the progress window titled with the program title; every return after this sends
    // WM_WAITCLOSE.
    SendToWait(WM_WAITOPEN, reinterpret_cast<WPARAM>(&caption), 1);
    const ExportSettings settings = g_ExportSettings ? *g_ExportSettings : ExportSettings{};
    const int W = settings.TargetWidth, H = settings.TargetHeight, n = std::max<int>(columns, 1);
    // The canvas is divided by columns. With W = 640, H = 480, n = 3, each cell is 213 x 160, and
    // cell 4 is centred at 213 + 106 = 319, 160 + 80 = 240. Truncation can leave a strip of
    // background at the right and bottom.
    const int cw = W / n, ch = H / n;
    // backColor holds red in its low byte, as a Windows colour value does, so it is split that way
    // for ImgNew.
    const int red = backColor & 0xFF, green = (backColor >> 8) & 0xFF, blue = (backColor >> 16) & 0xFF;
    HGLOBAL canvas = ImgNew(W, H, 24, red, green, blue, 0, kEmpty, kEmpty, kEmpty);
    bool ok = canvas != nullptr;
    stopped = false;
    // The loop ends at the first failure. Stop is polled only before a non-empty cell.
    for (int p = 0; ok && p < cellCount && p < MaxCells; ++p) {
        const MultiImageCell& c = cells[p];
        if (c.Empty())
            continue;
        if (frmWait && frmWait->StopFlag == 1) {
            stopped = true;
            FreeHandle(canvas);
            SendToWait(WM_WAITCLOSE, 0, 0);
            return false;
        }
        const std::string file = c.pictureFile;
        const std::string ext = AnsiLowerCase(FileName(file).GetExt());
        HGLOBAL picture = nullptr;
        // yuv and dvf files are converted to tmp.bmp in the program folder and loaded from there;
        // the temporary file is deleted whether or not loading worked.
        if (ext == "yuv" || ext == "dvf") {
            const std::string bmp = (g_ImageOpe ? g_ImageOpe->ProgramFolder() : std::string()) +
                                    "tmp.bmp";
            if (g_ImageOpe && g_ImageOpe->ConvertToBmp(file, bmp, 0))
                picture = ImgLoad(bmp.c_str(), 0, 0, kEmpty, kEmpty, kEmpty);
            DeleteFileA(bmp.c_str());
        } else {
            picture = ImgLoad(file.c_str(), 0, 0, kEmpty, kEmpty, kEmpty);
        }
        // A picture that cannot be read or fitted fails the sheet, rather
        // than leave a hole the user did not ask for.
        HGLOBAL fitted = nullptr;
        // The fit box is one pixel larger than the cell each way, and the background colour is
        // passed for the fitting.
        ok = picture && engine && engine->FitIntoBox(picture, fitted, cw + 1, ch + 1, backColor) &&
             fitted;
        FreeHandle(picture);
        HGLOBAL sel[2] = {nullptr, nullptr};
        if (ok)
            ok = ImgSelect(fitted, sel, 1, nullptr, 0, 0, 1, 0, 0, 0, 0, kEmpty, kEmpty, kEmpty) != 0;
        if (ok) {
            // The selection is pasted with its centre at the cell's centre. The paste returns a
            // new canvas, so the old one is freed and replaced only on success.
            HGLOBAL next = ImgPasteSelection(canvas, sel, 0, 0, 0, 255, 0, 0, 0,
                                             (p % n) * cw + cw / 2, (p / n) * ch + ch / 2, 1, 0,
                                             kEmpty, kEmpty, kEmpty);
            ok = next != nullptr;
            if (ok) {
                FreeHandle(canvas);
                canvas = next;
            }
        }
        FreeHandle(sel[0]);
        FreeHandle(sel[1]);
        FreeHandle(fitted);
    }
    // Format 1 writes BMP; any other value writes JPEG at the chosen quality. WriteReplacing is
    // given the final path and a writer for the file it names.
    if (ok) {
        const int format = settings.Format, quality = settings.Quality;
        ok = WriteReplacing(path, [&](const std::string& out) {
            if (format == 1)
                return ImgSaveBmp(out.c_str(), canvas, 0, 0, kEmpty, kEmpty, kEmpty) != 0;
            return ImgSaveJpeg(out.c_str(), canvas, 0, quality, 0, nullptr, 0, kEmpty, kEmpty,
                               kEmpty) != 0;
        });
    }
    FreeHandle(canvas);
    SendToWait(WM_WAITCLOSE, 0, 0);
    return ok;
}

void TfrmMltImg::btnSaveClick(TObject*) {
    if (!frmImgFmt)
        return;
    TfrmImgFmt& fmt = *frmImgFmt;
    // The format dialog is limited to format and size: keep size, correction and rotation are
    // disabled, and 640 x 480 is given as the original size.
    fmt.ResetDefaults();
    fmt.SetFormat(0);
    fmt.EnableFormat = true;
    fmt.EnableKeepSize = false;
    fmt.EnableCorrection = false;
    fmt.EnableRotation = false;
    fmt.OrigWidth = 640;
    fmt.OrigHeight = 480;
    fmt.ShowModal();
    Application->ProcessMessages();
    if (fmt.Cancelled)
        return;

    std::string start;
    std::string remembered;
    // The start folder is the remembered one, passed through ExistingFolder, if the profile holds
    // one; otherwise it is the main window's desktop folder.
    if (g_Profile && g_Profile->ReadString(ini::INIT, ini::MULTIIMAGE, remembered))
        start = ExistingFolder(remembered);
    else
        start = frmMain ? frmMain->DesktopFolder : std::string();
    const bool jpeg = fmt.Format == 0;
    const std::string defaultExt = jpeg ? "jpg" : "bmp";
    std::string proposed;
    // Proposes the next free MLTIMG name in the start folder for the chosen format; without one,
    // the dialog starts on MLTIMG001.
    FileName(start + (jpeg ? "\\MLTIMG000.JPG" : "\\MLTIMG000.BMP")).NextFreeName(1, proposed);
    dlgSave->InitialDir = start;
    dlgSave->Filter = jpeg ? "JPEG|*.jpg" : "BITMAP|*.bmp";
    dlgSave->FileName = proposed.empty() ? std::string(jpeg ? "MLTIMG001" : "MLTIMG001")
                                         : FileName(proposed).GetName();
    dlgSave->DefaultExt = defaultExt;
    dlgSave->FilterIndex = 1;
    if (!dlgSave->Execute())
        return;
    Application->ProcessMessages();
    // The folder is stored in the profile only after the sheet was written, so the next Save
    // starts there.
    const std::string folder = FileName(dlgSave->FileName).GetDir();
    const std::string path = SavePath(dlgSave->FileName, defaultExt);
    if (!ConfirmOverwrite(path))
        return;
    // ComposeSheet fails both on Stop and on any load, fit, paste or write error; stopped tells
    // them apart.
    if (!ComposeSheet(path)) {
        // Stop is the user's own choice: nothing written, nothing to say.
        if (stopped)
            return;
        ShowError(Handle(), LangText("MSG_SAVE_ERR"));
        return;
    }
    if (g_Profile)
        g_Profile->WriteString(ini::INIT, ini::MULTIIMAGE, folder);
}
