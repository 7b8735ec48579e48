// The HTML Album dialog: the album's title with its text and background
// colours (the title field itself shows them), and an optional limit on the
// width of the full-size pictures. The settings live in section "INIT" of the
// settings file.
#pragma once

#include "forms/Library.h"

#include <cstdint>

class TCSpinEdit;

class TfrmHTML : public forms::TForm {
public:
    explicit TfrmHTML(forms::TComponent* AOwner);

    forms::TGroupBox* gbTitle;
    forms::TEdit* edTitle;
    forms::TButton* btnFColor;
    forms::TButton* btnBColor;
    forms::TGroupBox* gbImage;
    forms::TCheckBox* cbImgSize;
    forms::TLabel* lblMax;
    TCSpinEdit* seMax;
    forms::TColorDialog* dlgColor;
    forms::TButton* btnOk;
    forms::TButton* btnCancel;

    // Colours 0x00BBGGRR of the title text and of the page background (also
    // the letterbox colour of the exported pictures).
    uint32_t TextColor = 0;
    uint32_t BackColor = 0xFFFFFF;
    // Largest width of a full-size picture; 4000: no limit.
    uint32_t MaxWidth = NoLimit;
    // 1 at every show; OK clears it.
    bool Cancelled = true;

    static constexpr uint32_t NoLimit = 4000;

    void FormCreate(forms::TObject* Sender);
    void FormShow(forms::TObject* Sender);
    void btnFColorClick(forms::TObject* Sender);
    void btnBColorClick(forms::TObject* Sender);
    void cbImgSizeClick(forms::TObject* Sender);
    void seMaxChange(forms::TObject* Sender);
    void btnOkClick(forms::TObject* Sender);
    void btnCancelClick(forms::TObject* Sender);

private:
    // The limit as the export takes it: the spin's number held to its bounds
    // (a number typed out of them and taken by Enter counts clamped).
    uint32_t LimitValue();
    bool ChooseColor(forms::TColor& colour);
};

extern TfrmHTML* frmHTML;
