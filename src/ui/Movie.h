// The Movie Settings dialog: timing (slide show or animation), frame size,
// the back colour of the letterbox bars and the video compressor of the
// movie export. The object lives for the whole run, so the choices stay from
// one movie to the next.
#pragma once

#include "forms/Library.h"

#include <windows.h>
#include <vfw.h>

#include <cstdint>
#include <functional>
#include <string>

class TCSpinEdit;

// The system's compressor chooser (ICCompressorChoose): parent window, flags,
// input format, data, compressor state, title; true when the user chose. It
// runs as the library runs the system's boxes and dialogs (RunTaskModal).
// Tests replace it.
using TCompressorChooser =
    std::function<bool(HWND, UINT, void*, void*, COMPVARS*, const char*)>;
extern TCompressorChooser g_CompressorChooser;

class TfrmMovie : public forms::TForm {
public:
    explicit TfrmMovie(forms::TComponent* AOwner);
    ~TfrmMovie() override;

    forms::TGroupBox* gbInt;
    forms::TRadioButton* rbSS;
    forms::TRadioButton* rbAnime;
    TCSpinEdit* csFrame;
    forms::TLabel* lblFrame;
    forms::TGroupBox* gbSize;
    forms::TComboBox* cbSize;
    forms::TGroupBox* gbColor;
    forms::TPanel* pnlColor;
    forms::TButton* btnColor;
    forms::TColorDialog* dlgColor;
    forms::TGroupBox* gbComp;
    forms::TLabel* lblComp;
    forms::TButton* btnComp;
    forms::TButton* btnOk;
    forms::TButton* btnCancel;

    // Unit texts of the timing value.
    std::string SlideShowUnit = "seconds/frame";
    std::string AnimationUnit = "frames/second";
    // Compressor state handed to the chooser; format offered to it.
    COMPVARS CompVars;
    BITMAPINFOHEADER InputFormat;
    // Letterbox colour of the frames (0x00BBGGRR).
    uint32_t BackColor = 0;
    // 1 slide show, 0 animation.
    uint8_t Mode = 1;
    // 1 at every show; OK clears it.
    bool Cancelled = true;
    // Stream time base: slide show seconds per frame over 1, animation 1 over
    // frames per second.
    uint32_t Scale = 2;
    uint32_t Rate = 1;
    int32_t FrameWidth = 320;
    int32_t FrameHeight = 240;
    // Handler code of the chosen compressor; 0 when none could be opened.
    uint32_t Fourcc = 0;

    void SetMode(uint8_t mode);
    void SetBackColor(uint32_t colour);
    void ShowCompressor();

    void FormCreate(forms::TObject* Sender);
    void FormShow(forms::TObject* Sender);
    void rbSSClick(forms::TObject* Sender);
    void rbAnimeClick(forms::TObject* Sender);
    void btnColorClick(forms::TObject* Sender);
    void btnCompClick(forms::TObject* Sender);
    void btnOkClick(forms::TObject* Sender);
    void btnCancelClick(forms::TObject* Sender);

private:
    // The timing value as the movie takes it: the spin's number held to its
    // bounds (a number typed out of them and taken by Enter counts clamped).
    uint32_t FrameValue();
    // Releases what a previous choice opened, keeping the choice itself.
    void ReleaseCompressor();
};

extern TfrmMovie* frmMovie;
