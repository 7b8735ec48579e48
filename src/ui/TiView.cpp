/*
 * Previews how each selected album picture would look as a title image on a removable card and
 * lets the user set a slice level per item. ShowItem loads the picture, resamples it to 1280 x
 * 960, saves and reloads it as a JPEG, and scales it to fit the 320 x 240 box; MakeCutOut whitens
 * its bright pixels and pastes it centred on the frame picture, or on a white canvas when the
 * level is 0. SliceLevel holds one level per album index, seeded at show and changed by the track
 * bar and check box, and OK checks the card's TITLES folder and records the drive.
 */
#include "ui/TiView.h"

#include "engine/Boxes.h"
#include "engine/Image.h"
#include "engine/Lang.h"
#include "engine/Profile.h"
#include "imaging/Imaging.h"
#include "ui/XqwMain.h"

#include <cstdio>
#include <cstring>

using namespace forms;

TfrmTiView* frmTiView = nullptr;

namespace {

constexpr const char* kEmpty = "";
constexpr int PreviewBoxWidth = 320;
constexpr int PreviewBoxHeight = 240;
constexpr int CardWidth = 1280;
constexpr int CardHeight = 960;
constexpr int DefaultSliceLevel = 245;

// Frees a handle and nulls it, so a second call, or a call on null, does nothing.
void FreeHandle(HGLOBAL& h) {
    if (h)
        ImgFree(h);
    h = nullptr;
}

void FreeSelection(HGLOBAL (&sel)[2]) {
    FreeHandle(sel[0]);
    FreeHandle(sel[1]);
}

// The picture resampled to exactly w x h (a new handle, or null).
HGLOBAL ResampledTo(HGLOBAL image, int w, int h) {
    HGLOBAL a[2] = {nullptr, nullptr};
    HGLOBAL b[2] = {nullptr, nullptr};
    if (!ImgSelect(image, a, 1, nullptr, 0, 0, 1, 0, 0, 0, 0, kEmpty, kEmpty, kEmpty))
        return nullptr;
    const int ok = ImgResampleSelection(a, b, w, h, 1, 0, kEmpty, kEmpty, kEmpty);
    FreeSelection(a);
    if (!ok) {
        FreeSelection(b);
        return nullptr;
    }
    // The result is taken out of b before b is freed, so only its second handle goes; a was freed
    // in every case after the resample.
    HGLOBAL out = b[0];
    b[0] = nullptr;
    FreeSelection(b);
    return out;
}

std::string LangText(const char* key) {
    return g_Lang ? g_Lang->GetText(key) : std::string();
}

bool IsSelected(int index) {
    const SFrame* cell = g_Flames ? g_Flames->Cell(index) : nullptr;
    return cell && cell->selected;
}

} // namespace

int SliceLevelFromPosition(int position) {
    // Track position 0 means no cutting (level 0); any other position p gives 256 - p, so position
    // 11 gives the default 245 and the top position 255 gives 1.
    return position > 0 ? 256 - position : 0;
}

int PositionFromSliceLevel(int level) {
    // The inverse: level 245 gives position 11, and level 0 keeps position 0.
    return level > 0 ? 256 - level : 0;
}

bool CutOutBrightPixels(uint8_t* dib, size_t size, int level) {
    if (!dib || size < sizeof(BITMAPINFOHEADER))
        return false;
    BITMAPINFOHEADER h;
    std::memcpy(&h, dib, sizeof h);
    // Only a bare 24-bit uncompressed header is taken, so the pixel rows start right after it with
    // no colour table.
    if (h.biSize != sizeof h || h.biBitCount != 24 || h.biCompression != BI_RGB || h.biWidth <= 0 ||
        h.biHeight == 0)
        return false;
    const size_t width = static_cast<size_t>(h.biWidth);
    const size_t rows = static_cast<size_t>(h.biHeight < 0 ? -h.biHeight : h.biHeight);
    // Rows are padded to four bytes: a width of 321 needs 963 bytes, stored in 964.
    const size_t stride = (width * 3 + 3) & ~static_cast<size_t>(3);
    // Dividing rather than multiplying rows by stride keeps the size check free of overflow; a
    // buffer too short for every row is refused untouched.
    if (rows > (size - sizeof h) / stride)
        return false;
    for (size_t y = 0; y < rows; ++y) {
        uint8_t* p = dib + sizeof h + y * stride;
        for (size_t x = 0; x < width; ++x, p += 3) {
            // DIB pixels are stored blue, green, red, so p[2] is red; weights of 299, 587 and 114
            // per thousand give the brightness.
            const int luminance = (299 * p[2] + 587 * p[1] + 114 * p[0]) / 1000;
            // At the default level 245, a pixel of 250, 250, 250 has brightness 250 and turns
            // white; one of 240, 240, 240 stays.
            if (luminance >= level)
                p[0] = p[1] = p[2] = 255;
        }
    }
    return true;
}

std::string TitleCaption(const std::string& base, int index) {
    char number[16];
    // The zero-based index shows one-based in three digits: index 4 gives "Image005 " before the
    // closing bracket.
    std::snprintf(number, sizeof number, "%03d ", index + 1);
    return base + " [ Image" + number + " ]";
}

TfrmTiView::TfrmTiView(TComponent* AOwner) : TForm(AOwner) {
    Name = "frmTiView";
    SetBorderStyle(bsDialog);
    SetBorderIcons(biSystemMenu);
    Position = poMainFormCenter;
    SetClientSize(420, 329);
    SetCaption("Title Image");

    pnlImg = new TPanel(this);
    pnlImg->Name = "pnlImg";
    pnlImg->SetParent(this);
    pnlImg->SetBounds(8, 8, 324, 244);
    pnlImg->SetBevelOuter(bvLowered);
    pbImg = new TPaintBox(this);
    pbImg->Name = "pbImg";
    pbImg->SetParent(pnlImg);
    pbImg->SetBounds(1, 1, 322, 242);

    tbSlice = new TTrackBar(this);
    tbSlice->Name = "tbSlice";
    tbSlice->Orientation = trVertical;
    tbSlice->SetParent(this);
    tbSlice->SetBounds(352, 28, 45, 224);
    tbSlice->SetMax(255);
    tbSlice->SetFrequency(10);
    tbSlice->SetLineSize(1);
    tbSlice->SetPageSize(10);
    lblSLevel = new TLabel(this);
    lblSLevel->Name = "lblSLevel";
    lblSLevel->SetParent(this);
    lblSLevel->SetBounds(340, 8, 76, 13);
    lblSLevel->SetCaption("Slice Level");

    cbWOCut = new TCheckBox(this);
    cbWOCut->Name = "cbWOCut";
    cbWOCut->SetParent(this);
    cbWOCut->SetBounds(8, 260, 144, 17);
    cbWOCut->SetCaption("Without cutting-out");

    btnPrev = new TButton(this);
    btnPrev->Name = "btnPrev";
    btnPrev->SetParent(this);
    btnPrev->SetBounds(156, 258, 86, 23);
    btnPrev->SetCaption("< Previous");
    btnNext = new TButton(this);
    btnNext->Name = "btnNext";
    btnNext->SetParent(this);
    btnNext->SetBounds(246, 258, 86, 23);
    btnNext->SetCaption("Next >");

    btnOk = new TButton(this);
    btnOk->Name = "btnOk";
    btnOk->SetParent(this);
    btnOk->SetBounds(256, 296, 75, 25);
    btnOk->SetCaption("OK");
    btnOk->SetDefault(true);
    btnCancel = new TButton(this);
    btnCancel->Name = "btnCancel";
    btnCancel->SetParent(this);
    btnCancel->SetBounds(337, 296, 75, 25);
    btnCancel->SetCaption("Cancel");
    btnCancel->Cancel = true;

    lblDrive = new TLabel(this);
    lblDrive->Name = "lblDrive";
    lblDrive->SetParent(this);
    lblDrive->SetBounds(8, 302, 64, 13);
    lblDrive->SetCaption("Drive:");

    cbSize = new TComboBox(this);
    cbSize->Name = "cbSize";
    cbSize->Style = csDropDownList;
    cbSize->SetParent(this);
    cbSize->SetBounds(240, 232, 90, 21);
    cbSize->Items()->Add(" 640x 480");
    cbSize->Items()->Add("1280x 960");
    cbSize->SetItemIndex(1);
    // The size list stays hidden with 1280 x 960 selected; its index is what OK writes to the
    // profile.
    cbSize->SetVisible(false);
    lblSize = new TLabel(this);
    lblSize->Name = "lblSize";
    lblSize->SetParent(this);
    lblSize->SetBounds(200, 236, 36, 13);
    lblSize->SetCaption("Size");
    lblSize->SetVisible(false);

    Timer1 = new TTimer(this);
    Timer1->Name = "Timer1";
    Timer1->SetEnabled(false);
    // A 50 ms one-shot delay that lets the dialog appear before the first, slow preview is built.
    Timer1->SetInterval(50);

    SetActiveControl(btnOk);
    Timer1->OnTimer = Bind(this, &TfrmTiView::Timer1Timer);
    tbSlice->OnChange = Bind(this, &TfrmTiView::tbSliceChange);
    cbWOCut->OnClick = Bind(this, &TfrmTiView::cbWOCutClick);
    btnPrev->OnClick = Bind(this, &TfrmTiView::btnPrevClick);
    btnNext->OnClick = Bind(this, &TfrmTiView::btnNextClick);
    pbImg->OnPaint = Bind(this, &TfrmTiView::pbImgPaint);
    btnOk->OnClick = Bind(this, &TfrmTiView::btnOkClick);
    btnCancel->OnClick = Bind(this, &TfrmTiView::btnCancelClick);
    OnCreate = Bind(this, &TfrmTiView::FormCreate);
    OnShow = Bind(this, &TfrmTiView::FormShow);
    OnClose = Bind(this, &TfrmTiView::FormClose);
}

TfrmTiView::~TfrmTiView() {
    // Frees whatever handles the last show left.
    FreeImages();
}

void TfrmTiView::FormCreate(TObject*) {
    if (g_Lang) {
        g_Lang->ApplyToForm(this);
        SetCaption(g_Lang->GetText("TI_TITLE"));
    }
    // Kept untouched so each preview's caption is built from it, not from the previous one.
    BaseCaption = Caption();
    cbSize->SetItemIndex(1);
}

void TfrmTiView::FormShow(TObject*) {
    Cancelled = true;
    // Every index starts at the default level; selected items with a stored level below 255 take
    // that level instead.
    for (int& level : SliceLevel)
        level = DefaultSliceLevel;
    if (g_Flames) {
        g_Flames->UpdateSelection();
        for (int i = 0; i < g_Flames->count; ++i) {
            const AlbumItem* item = g_Flames->Item(i);
            if (IsSelected(i) && item && item->sliceLevel < 255)
                SliceLevel[i] = item->sliceLevel;
        }
    }
    SetCaption(BaseCaption);
    pbImg->SetVisible(false);
    // The modulo keeps the first selected index inside SliceLevel's bounds.
    SetSliceControls(g_Flames ? SliceLevel[g_Flames->firstSelected % MaxAlbumItems]
                              : DefaultSliceLevel);

    FreeHandle(FrameImage);
    // The frame picture is loaded again at every show; without it the timer never starts and no
    // preview is built.
    const std::string frame = g_ImageOpe ? g_ImageOpe->ProgramFolder() + "QLN_TI.DAT" : "";
    if (!frame.empty())
        FrameImage = ImgLoad(frame.c_str(), 0, 0, kEmpty, kEmpty, kEmpty);
    if (FrameImage) {
        Screen->SetCursor(crHourGlass);
        btnPrev->SetEnabled(false);
        btnNext->SetEnabled(false);
        Timer1->SetEnabled(true);
    }

    // The drive box is made at every show and freed at every close.
    DriveBox = new TDriveComboBox(this);
    DriveBox->Name = "DriveBox";
    DriveBox->SetParent(this);
    DriveBox->SetBounds(80, 300, 111, 18);
    std::string drive;
    // The profile keeps the drive as text; only its first character is used.
    if (g_Profile && g_Profile->ReadString(ini::INIT, ini::TITLE, drive) && !drive.empty())
        DriveBox->SetDrive(drive[0]);
    cbSize->SetItemIndex(1);
}

void TfrmTiView::FormClose(TObject*, TCloseAction&) {
    // A close before the first preview was built must not build one into
    // the hidden dialog.
    Timer1->SetEnabled(false);
    FreeImages();
    pbImg->SetVisible(false);
    if (DriveBox) {
        // Nulled so the next show makes a new box and CheckCardFolder sees none between showings.
        DriveBox->Free();
        DriveBox = nullptr;
    }
    Screen->SetCursor(crDefault);
}

void TfrmTiView::FreePreview() {
    // The preview is locked only while PreviewBits points into it, so it is unlocked just then
    // before being freed.
    if (PreviewDib && PreviewBits)
        GlobalUnlock(PreviewDib);
    PreviewBits = nullptr;
    FreeHandle(PreviewDib);
}

void TfrmTiView::FreeImages() {
    FreePreview();
    FreeHandle(FrameImage);
    FreeHandle(WhiteCanvas);
    FreeHandle(SlicedCopy);
    FreeHandle(ScaledImage);
    FreeHandle(Planes);
    FreeHandle(WorkImage);
}

void TfrmTiView::SetSliceControls(int level) {
    tbSlice->SetPosition(PositionFromSliceLevel(level));
    // Level 0 is the without-cutting-out state: slider at 0 and disabled, box checked.
    tbSlice->SetEnabled(level > 0);
    cbWOCut->SetChecked(level == 0);
}

void TfrmTiView::Timer1Timer(TObject*) {
    Timer1->SetEnabled(false);
    // With nothing selected, only the cursor is put back and the box stays hidden.
    if (g_Flames && g_Flames->selectedCount > 0)
        ShowItem(g_Flames->firstSelected);
    else
        Screen->SetCursor(crDefault);
}

void TfrmTiView::FinishShow(bool built) {
    if (built)
        SetCaption(TitleCaption(BaseCaption, CurrentIndex));
    // A later step that failed keeps the previous preview on show.
    if (built || PreviewDib) {
        pbImg->SetVisible(true);
        pbImg->Invalidate();
    }
    if (g_Flames && (built || PreviewDib)) {
        // Moves are offered only within the selected range: Previous past the first selected
        // index, Next before the last.
        btnPrev->SetEnabled(g_Flames->firstSelected < CurrentIndex);
        btnNext->SetEnabled(CurrentIndex < g_Flames->lastSelected);
    }
    Screen->SetCursor(crDefault);
}

void TfrmTiView::ShowItem(int index) {
    Screen->SetCursor(crHourGlass);
    btnPrev->SetEnabled(false);
    btnNext->SetEnabled(false);
    // The box and the moves stay off while the preview is built, which may take long and lets
    // messages run.
    pbImg->SetVisible(false);
    const std::string folder = g_ImageOpe ? g_ImageOpe->ProgramFolder() : std::string();
    const std::string work = folder + "yxvtmp.jpg";
    // Only the intermediate pictures are freed; PreviewDib is kept so a failed build still shows
    // the last preview.
    FreeHandle(ScaledImage);
    FreeHandle(WorkImage);

    const AlbumItem* item = g_Flames ? g_Flames->Item(index) : nullptr;
    if (!item || index < 0 || index >= MaxAlbumItems) {
        Screen->SetCursor(crDefault);
        return;
    }
    // CurrentIndex and the slider move to the new item even when its picture then fails to load.
    CurrentIndex = index;
    SetSliceControls(SliceLevel[index]);

    HGLOBAL source = nullptr;
    // Format codes above 255 are converted to a temporary BMP first, which is removed whatever the
    // outcome.
    if (item->formatCode > 255) {
        const std::string bmp = folder + "tmp.bmp";
        if (g_ImageOpe && g_ImageOpe->ConvertToBmp(item->albumFile, bmp, 0))
            source = ImgLoad(bmp.c_str(), 0, 0, kEmpty, kEmpty, kEmpty);
        DeleteFileA(bmp.c_str());
    } else {
        source = ImgLoad(item->albumFile, 0, 0, kEmpty, kEmpty, kEmpty);
    }
    Application->ProcessMessages();
    if (!source) {
        // Nothing to show: the paint box stays hidden, and so do the moves.
        Screen->SetCursor(crDefault);
        return;
    }
    ImgInfoRecord info{};
    bool built = ImgInfo(source, &info) && info.width > 0 && info.height > 0;
    if (built) {
        const uint64_t w = info.width, h = info.height;
        // Wider than 4:3 fits the width, else the height: 1600 x 900 gives 320 x 180, and 1000 x
        // 1000 gives 240 x 240. The 64-bit products cannot overflow.
        if (h * 4 < w * 3) {
            PreviewWidth = PreviewBoxWidth;
            PreviewHeight = static_cast<int>(h * PreviewBoxWidth / w);
        } else {
            PreviewHeight = PreviewBoxHeight;
            PreviewWidth = static_cast<int>(w * PreviewBoxHeight / h);
        }
        if (PreviewWidth < 1)
            PreviewWidth = 1;
        if (PreviewHeight < 1)
            PreviewHeight = 1;
    }
    // The card's own encoding: 1280 x 960 at quality 75, read back.
    HGLOBAL card = built ? ResampledTo(source, CardWidth, CardHeight) : nullptr;
    built = card != nullptr;
    if (built) {
        DeleteFileA(work.c_str());
        built = ImgSaveJpeg(work.c_str(), card, 0, 75, 1, nullptr, 0, kEmpty, kEmpty, kEmpty) &&
                WaitForFile(work);
        FreeHandle(card);
    }
    if (built) {
        WorkImage = ImgLoad(work.c_str(), 0, 0, kEmpty, kEmpty, kEmpty);
        DeleteFileA(work.c_str());
        built = WorkImage != nullptr;
    }
    if (built) {
        // The card-sized JPEG, stretched to 1280 x 960, is scaled back to the picture's own
        // proportions for the box.
        ScaledImage = ResampledTo(WorkImage, PreviewWidth, PreviewHeight);
        built = ScaledImage != nullptr;
    }
    if (built)
        MakeCutOut();
    FreeHandle(source);
    FinishShow(built);
}

void TfrmTiView::MakeCutOut() {
    if (!ScaledImage)
        return;
    FreeHandle(SlicedCopy);
    // A fresh copy for each cut, so moving the slider never works on pixels already whitened by an
    // earlier level.
    SlicedCopy = ImgCopy(ScaledImage, 0, kEmpty, kEmpty, kEmpty);
    if (!SlicedCopy)
        return;
    // The old preview is freed only once the copy exists.
    FreePreview();
    const int level = SliceLevel[CurrentIndex];
    HGLOBAL base = nullptr;
    if (level > 0) {
        if (auto* bits = static_cast<uint8_t*>(GlobalLock(SlicedCopy))) {
            CutOutBrightPixels(bits, GlobalSize(SlicedCopy), level);
            GlobalUnlock(SlicedCopy);
        }
        base = FrameImage;
    } else {
        // The white canvas is made once and kept until FreeImages.
        if (!WhiteCanvas)
            WhiteCanvas = ImgNew(PreviewBoxWidth, PreviewBoxHeight, 24, 255, 255, 255, 0, kEmpty,
                                 kEmpty, kEmpty);
        base = WhiteCanvas;
    }
    // The picture is pasted centred in the 320 x 240 box, so a 320 x 180 one goes at 0, 30. No
    // base, as when the canvas could not be made, leaves no preview.
    if (base)
        PreviewDib = ImgPasteImage(base, SlicedCopy, 255, 255, 255, 255, 0, 0, 0,
                                   (PreviewBoxWidth - PreviewWidth) / 2,
                                   (PreviewBoxHeight - PreviewHeight) / 2, 1, 0, kEmpty, kEmpty,
                                   kEmpty);
    FreeHandle(SlicedCopy);
    // PreviewDib stays locked for painting until FreePreview.
    if (PreviewDib)
        PreviewBits = static_cast<uint8_t*>(GlobalLock(PreviewDib));
    pbImg->Invalidate();
}

void TfrmTiView::pbImgPaint(TObject*) {
    if (!PreviewBits)
        return;
    const auto* header = reinterpret_cast<const BITMAPINFO*>(PreviewBits);
    if (header->bmiHeader.biBitCount != 24)
        return;
    // The box-sized area is copied one to one into the paint box inside its one-pixel margin; the
    // bits follow the bare header directly.
    StretchDIBits(pbImg->Canvas()->Handle(), 1, 1, PreviewBoxWidth, PreviewBoxHeight, 0, 0,
                  PreviewBoxWidth, PreviewBoxHeight, PreviewBits + sizeof(BITMAPINFOHEADER),
                  header, DIB_RGB_COLORS, SRCCOPY);
}

void TfrmTiView::tbSliceChange(TObject*) {
    // Ignored until an item index in range is current.
    if (CurrentIndex < 0 || CurrentIndex >= MaxAlbumItems)
        return;
    SliceLevel[CurrentIndex] = SliceLevelFromPosition(tbSlice->Position());
    MakeCutOut();
}

void TfrmTiView::cbWOCutClick(TObject*) {
    if (CurrentIndex < 0 || CurrentIndex >= MaxAlbumItems)
        return;
    if (cbWOCut->Checked()) {
        tbSlice->SetEnabled(false);
        SliceLevel[CurrentIndex] = 0;
    } else {
        tbSlice->SetEnabled(true);
        // Unchecking takes the level back from where the slider stands.
        SliceLevel[CurrentIndex] = SliceLevelFromPosition(tbSlice->Position());
    }
    MakeCutOut();
}

void TfrmTiView::btnPrevClick(TObject*) {
    const int i = g_Flames ? g_Flames->PrevSelected(CurrentIndex) : -1;
    // A move is taken only when the found index lies strictly before the current one; Next
    // likewise takes only one after it.
    if (i >= 0 && i < CurrentIndex)
        ShowItem(i);
}

void TfrmTiView::btnNextClick(TObject*) {
    const int i = g_Flames ? g_Flames->NextSelected(CurrentIndex) : -1;
    if (i > CurrentIndex && i < g_Flames->count)
        ShowItem(i);
}

bool TfrmTiView::CheckCardFolder() {
    const char letter = DriveBox ? DriveBox->Drive() : '\0';
    if (!letter) {
        ShowError(Handle(), LangText("MSG_NOTCARD"));
        return false;
    }
    const std::string root = std::string(1, letter) + ":\\";
    // Only a removable drive counts as a card.
    if (GetDriveTypeA(root.c_str()) != DRIVE_REMOVABLE) {
        ShowError(Handle(), LangText("MSG_NOTCARD"));
        return false;
    }
    const std::string folder = std::string(1, letter) + ":\\TITLES";
    // An existing TITLES folder is accepted without asking.
    if (FileName(folder + "\\Dummy").CheckDir(false))
        return true;
    if (!AskYesNo(Handle(), LangText("MSG_NOTIFOLDER1") + "\n" + LangText("MSG_NOTIFOLDER2")))
        return false;
    // A card that refuses the folder (write-protected, full) is said so.
    if (!FileName(folder + "\\Dummy").CheckDir(true)) {
        ShowError(Handle(), LangText("MSG_SAVE_ERR"));
        return false;
    }
    return true;
}

void TfrmTiView::btnOkClick(TObject*) {
    if (!CheckCardFolder())
        return;
    // CheckCardFolder succeeds only with a drive box and a letter, so both are there.
    const char letter = DriveBox->Drive();
    TitleFolder = std::string(1, letter) + ":\\TITLES";
    if (g_Profile) {
        g_Profile->WriteString(ini::INIT, ini::TITLE, std::string(1, letter));
        g_Profile->WriteInt(ini::INIT, ini::TITLESIZE, cbSize->ItemIndex());
    }
    // Cancelled, set at every show, is cleared only here; Cancel leaves it set.
    Cancelled = false;
    ModalResult = mrOk;
    Close();
}

void TfrmTiView::btnCancelClick(TObject*) {
    ModalResult = mrCancel;
    Close();
}
