// The Title Image dialog: for every selected album picture a slice level,
// with a preview of the title as the memory card will show it (the picture
// re-encoded once as a 1280 x 960 JPEG, scaled to at most 320 x 240, its
// brighter pixels cut out to white and laid on the title frame), and the
// drive of the memory card whose "\TITLES" folder receives the title files.
#pragma once

#include "engine/Frames.h"
#include "forms/Library.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

// Track bar position <-> slice level: position p gives level 256 - p for
// p > 0 and level 0 (no cutting-out) for p = 0.
int SliceLevelFromPosition(int position);
int PositionFromSliceLevel(int level);
// Sets every pixel of the packed 24-bit DIB dib[0 .. size) whose luminance
// (299 R + 587 G + 114 B) / 1000 is at least level to white. False (nothing
// changed) when the block is no 24-bit DIB its header describes.
bool CutOutBrightPixels(uint8_t* dib, size_t size, int level);
// The caption of the preview of album index: base + " [ Image" + the number
// as "000 " + " ]".
std::string TitleCaption(const std::string& base, int index);

class TfrmTiView : public forms::TForm {
public:
    explicit TfrmTiView(forms::TComponent* AOwner);
    ~TfrmTiView() override;

    // Components, in the form's order.
    forms::TPanel* pnlImg;
    forms::TPaintBox* pbImg;
    forms::TTrackBar* tbSlice;
    forms::TLabel* lblSLevel;
    forms::TCheckBox* cbWOCut;
    forms::TButton* btnPrev;
    forms::TButton* btnNext;
    forms::TButton* btnOk;
    forms::TButton* btnCancel;
    forms::TLabel* lblDrive;
    forms::TComboBox* cbSize;
    forms::TLabel* lblSize;
    forms::TTimer* Timer1;

    int CurrentIndex = 0;
    HGLOBAL FrameImage = nullptr;
    HGLOBAL PreviewDib = nullptr;
    uint8_t* PreviewBits = nullptr;
    int PreviewWidth = 0;
    int PreviewHeight = 0;
    std::string BaseCaption;
    HGLOBAL WhiteCanvas = nullptr;
    HGLOBAL SlicedCopy = nullptr;
    HGLOBAL ScaledImage = nullptr;
    HGLOBAL Planes = nullptr;
    HGLOBAL WorkImage = nullptr;
    forms::TDriveComboBox* DriveBox = nullptr;
    // 0 = without cutting-out, 1..255 = level; per album index.
    int SliceLevel[MaxAlbumItems] = {};
    bool Cancelled = true;
    // Drive letter + ":\TITLES" after OK.
    std::string TitleFolder;

    // Builds and shows the preview of an album index.
    void ShowItem(int index);
    // Cuts the preview out at the current level and lays it on the frame (or
    // on white without cutting-out) into PreviewDib.
    void MakeCutOut();
    // The chosen drive must be a removable one with a "\TITLES" folder
    // (created after a Yes).
    bool CheckCardFolder();

    void FormCreate(forms::TObject* Sender);
    void FormShow(forms::TObject* Sender);
    void FormClose(forms::TObject* Sender, forms::TCloseAction& Action);
    void Timer1Timer(forms::TObject* Sender);
    void tbSliceChange(forms::TObject* Sender);
    void cbWOCutClick(forms::TObject* Sender);
    void btnPrevClick(forms::TObject* Sender);
    void btnNextClick(forms::TObject* Sender);
    void pbImgPaint(forms::TObject* Sender);
    void btnOkClick(forms::TObject* Sender);
    void btnCancelClick(forms::TObject* Sender);

private:
    void FreePreview();
    void FreeImages();
    void SetSliceControls(int level);
    void FinishShow(bool built);
};

extern TfrmTiView* frmTiView;
