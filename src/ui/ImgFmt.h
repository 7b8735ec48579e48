// The Image Format dialog, which is at the same time the program's export
// settings: every command that writes pictures out of the album resets this
// one form, sets fields in code, may show it, and then lets the image engine
// export with its fields (the ExportSettings part, g_ExportSettings).
#pragma once

#include "engine/Image.h"
#include "forms/Library.h"

class TCSpinEdit;

class TfrmImgFmt : public forms::TForm, public ExportSettings {
public:
    explicit TfrmImgFmt(forms::TComponent* AOwner);
    ~TfrmImgFmt() override;

    // Components, in the form's order.
    forms::TGroupBox* gbSize;
    forms::TLabel* lblW;
    TCSpinEdit* csW;
    forms::TLabel* lblH;
    TCSpinEdit* csH;
    forms::TRadioButton* rbOrg;
    forms::TRadioButton* rbExed;
    forms::TCheckBox* cbAsp;
    forms::TRadioButton* rbGen;
    forms::TComboBox* cbSize;
    forms::TRadioButton* rbPDA;
    forms::TGroupBox* gbJpeg;
    forms::TTrackBar* tbJpeg;
    forms::TLabel* lblJpeg;
    forms::TGroupBox* gbFmt;
    forms::TComboBox* cbFmt;
    forms::TRadioGroup* rgRevImage;
    forms::TRadioGroup* rgRotate;
    forms::TButton* btnOk;
    forms::TButton* btnCancel;

    // Guards of the width and height rules answering each other.
    bool AdjustingHeight = false;
    bool AdjustingWidth = false;
    // 1 from every show until OK.
    bool Cancelled = true;
    // One-shot enables, consumed by the next show (all 1 again after it).
    bool EnableFormat = true;
    bool EnableKeepSize = true;
    bool EnableCorrection = true;
    bool EnableRotation = true;
    // Format, Quality, SizeMode (0 keep, 1 fit to the target, 2 generic
    // size, 3 PDA), TargetWidth, TargetHeight, Correction, Rotation: the
    // ExportSettings base.
    int GenericSizeIndex = 3;
    // The source picture's size, set by the caller before a show.
    int OrigWidth = 640;
    int OrigHeight = 480;

    static constexpr int GenericSizes[8][2] = {{80, 60},    {160, 120},  {320, 240},
                                               {640, 480},  {800, 600},  {1024, 768},
                                               {1280, 960}, {1600, 1200}};
    // Radio item of "Image Correction" -> stored code.
    static constexpr int CorrectionCodes[3] = {0, 3, 1};
    // Larger sides than this are not offered at their own size.
    static constexpr int MaxSide = 4000;

    void ResetDefaults();
    void SetFormat(int index);
    void SetGenericSize(int index);
    void SetQuality(int q);
    void SetSizeMode(int mode);
    void FollowWidth();
    void FollowHeight();

    // Event handlers.
    void cbFmtChange(forms::TObject* Sender);
    void cbSizeChange(forms::TObject* Sender);
    void tbJpegChange(forms::TObject* Sender);
    void rbOrgClick(forms::TObject* Sender);
    void csWChange(forms::TObject* Sender);
    void csHChange(forms::TObject* Sender);
    void cbAspClick(forms::TObject* Sender);
    void rgRevImageClick(forms::TObject* Sender);
    void rgRotateClick(forms::TObject* Sender);
    void btnOkClick(forms::TObject* Sender);
    void btnCancelClick(forms::TObject* Sender);
    void FormCreate(forms::TObject* Sender);
    void FormShow(forms::TObject* Sender);
    void FormClose(forms::TObject* Sender, forms::TCloseAction& Action);

private:
    // A size edit's change: the colour and OK follow whether its value is
    // within its bounds; a valid value becomes the target side.
    void SideChanged(TCSpinEdit* edit, int& target, bool guard, bool& other, void (TfrmImgFmt::*follow)());
    forms::TRadioButton* NewRadio(const char* name, const char* caption, int tag, int top);
    forms::TRadioGroup* NewGroup(const char* name, const char* caption, int top,
                                 void (TfrmImgFmt::*handler)(forms::TObject*));
};

extern TfrmImgFmt* frmImgFmt;
