/*
 * Builds the Image Format dialog in code and keeps its controls and the export fields of its
 * ExportSettings base in step, registering itself as g_ExportSettings for the image engine. The
 * setters drive both the controls and the fields, and the control handlers call back into them, so
 * checks on the current value stop those round trips from repeating. Width and height edits feed
 * SideChanged, which keeps the targets at valid values and, with aspect kept, makes the other side
 * follow under a pair of guards. FormShow applies the source size and the caller's one-shot
 * enables, then resets them.
 */
#include "ui/ImgFmt.h"

#include "engine/Lang.h"
#include "ui/Cspin.h"

#include <algorithm>
#include <cstdint>

using namespace forms;

TfrmImgFmt* frmImgFmt = nullptr;

namespace {
// side * num / den, kept within 32 bits.
int ScaledSide(int side, int num, int den) {
    // The product is formed in 64 bits before dividing and the result truncates toward zero;
    // callers only pass a non-zero den.
    int64_t v = static_cast<int64_t>(side) * num / den;
    return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}
} // namespace

// Tag carries the size mode (0 keep, 1 fit, 2 generic, 3 PDA) that the shared handler rbOrgClick
// applies.
TRadioButton* TfrmImgFmt::NewRadio(const char* name, const char* caption, int tag, int top) {
    auto* r = new TRadioButton(this);
    r->Name = name;
    r->Tag = tag;
    r->SetParent(gbSize);
    r->SetBounds(12, top, 150, 17);
    r->SetCaption(caption);
    r->OnClick = Bind(this, &TfrmImgFmt::rbOrgClick);
    return r;
}

TRadioGroup* TfrmImgFmt::NewGroup(const char* name, const char* caption, int top,
                                  void (TfrmImgFmt::*handler)(TObject*)) {
    auto* g = new TRadioGroup(this);
    g->Name = name;
    g->SetParent(this);
    g->SetBounds(264, top, 157, 84);
    g->SetCaption(caption);
    g->Items()->Add("None");
    // The top picks the items: a group placed above 120 gets the correction choices, the other the
    // rotation ones; FormCreate may replace the texts by index.
    g->Items()->Add(top < 120 ? "Movement" : "Clockwise");
    g->Items()->Add(top < 120 ? "Field" : "Counterclockwise");
    g->SetItemIndex(0);
    g->OnClick = Bind(this, handler);
    return g;
}

TfrmImgFmt::TfrmImgFmt(TComponent* AOwner) : TForm(AOwner) {
    Name = "frmImgFmt";
    SetBorderStyle(bsDialog);
    SetBorderIcons(biSystemMenu);
    Position = poMainFormCenter;
    SetClientSize(429, 308);
    SetCaption("Image Format");

    gbSize = new TGroupBox(this);
    gbSize->Name = "gbSize";
    gbSize->SetParent(this);
    gbSize->SetBounds(8, 8, 249, 196);
    gbSize->SetCaption("Image Size");

    lblW = new TLabel(this);
    lblW->Name = "lblW";
    lblW->SetParent(gbSize);
    lblW->SetBounds(34, 70, 40, 13);
    lblW->SetCaption("Width");
    csW = new TCSpinEdit(this);
    csW->Name = "csW";
    csW->SetParent(gbSize);
    csW->SetBounds(92, 66, 80, 22);
    lblH = new TLabel(this);
    lblH->Name = "lblH";
    lblH->SetParent(gbSize);
    lblH->SetBounds(34, 98, 40, 13);
    lblH->SetCaption("Height");
    csH = new TCSpinEdit(this);
    csH->Name = "csH";
    csH->SetParent(gbSize);
    csH->SetBounds(92, 94, 80, 22);
    // Design limits only: cbAspClick, run at each show, replaces the maxima with MaxSide or a
    // scaled value.
    for (TCSpinEdit* e : {csW, csH}) {
        e->MinValue = 16;
        e->MaxValue = 2000;
    }
    csW->SetValue(640);
    csH->SetValue(480);

    rbOrg = NewRadio("rbOrg", "Keep Image Size", 0, 20);
    rbExed = NewRadio("rbExed", "Expansion/Reduction", 1, 44);
    cbAsp = new TCheckBox(this);
    cbAsp->Name = "cbAsp";
    cbAsp->SetParent(gbSize);
    cbAsp->SetBounds(34, 122, 180, 17);
    cbAsp->SetCaption("Keep aspect ratio");
    rbGen = NewRadio("rbGen", "Generic Size", 2, 148);
    rbGen->SetWidth(100);
    cbSize = new TComboBox(this);
    cbSize->Name = "cbSize";
    cbSize->Style = csDropDownList;
    cbSize->SetParent(gbSize);
    cbSize->SetBounds(120, 146, 117, 21);
    for (const char* s : {"  80x  60", " 160x 120", " 320x 240", " 640x 480", " 800x 600",
                          "1024x 768", "1280x 960", "1600x1200"})
        cbSize->Items()->Add(s);
    cbSize->SetItemIndex(3);
    rbPDA = NewRadio("rbPDA", "PDA Size", 3, 172);

    gbJpeg = new TGroupBox(this);
    gbJpeg->Name = "gbJpeg";
    gbJpeg->SetParent(this);
    gbJpeg->SetBounds(8, 210, 249, 58);
    gbJpeg->SetCaption("Quality");
    tbJpeg = new TTrackBar(this);
    tbJpeg->Name = "tbJpeg";
    tbJpeg->SetParent(gbJpeg);
    tbJpeg->SetBounds(8, 20, 190, 28);
    tbJpeg->SetMax(100);
    tbJpeg->SetLineSize(10);
    tbJpeg->SetPageSize(10);
    tbJpeg->SetFrequency(5);
    tbJpeg->SetPosition(75);
    lblJpeg = new TLabel(this);
    lblJpeg->Name = "lblJpeg";
    lblJpeg->SetParent(gbJpeg);
    lblJpeg->SetBounds(208, 26, 30, 13);
    lblJpeg->SetCaption("75");

    gbFmt = new TGroupBox(this);
    gbFmt->Name = "gbFmt";
    gbFmt->SetParent(this);
    gbFmt->SetBounds(264, 8, 157, 52);
    gbFmt->SetCaption("Format");
    cbFmt = new TComboBox(this);
    cbFmt->Name = "cbFmt";
    cbFmt->Style = csDropDownList;
    cbFmt->SetParent(gbFmt);
    cbFmt->SetBounds(10, 20, 137, 21);
    cbFmt->Items()->Add("JPEG");
    cbFmt->Items()->Add("BITMAP");
    cbFmt->SetItemIndex(0);

    rgRevImage = NewGroup("rgRevImage", "Image Correction", 66, &TfrmImgFmt::rgRevImageClick);
    rgRotate = NewGroup("rgRotate", "Rotation", 156, &TfrmImgFmt::rgRotateClick);

    btnOk = new TButton(this);
    btnOk->Name = "btnOk";
    btnOk->SetParent(this);
    btnOk->SetBounds(264, 274, 75, 25);
    btnOk->SetCaption("OK");
    btnOk->SetDefault(true);
    btnCancel = new TButton(this);
    btnCancel->Name = "btnCancel";
    btnCancel->SetParent(this);
    btnCancel->SetBounds(346, 274, 75, 25);
    btnCancel->SetCaption("Cancel");
    btnCancel->Cancel = true;

    // The designed state, before the handlers are bound: Expansion/Reduction
    // with aspect kept, 640 x 480, the fields' own limits 16..2000.
    cbAsp->SetChecked(true);
    rbExed->SetChecked(true);
    SizeMode = 1;
    TargetWidth = 640;
    TargetHeight = 480;
    Quality = 75;

    cbFmt->OnChange = Bind(this, &TfrmImgFmt::cbFmtChange);
    cbSize->OnChange = Bind(this, &TfrmImgFmt::cbSizeChange);
    tbJpeg->OnChange = Bind(this, &TfrmImgFmt::tbJpegChange);
    csW->OnChange = Bind(this, &TfrmImgFmt::csWChange);
    csH->OnChange = Bind(this, &TfrmImgFmt::csHChange);
    cbAsp->OnClick = Bind(this, &TfrmImgFmt::cbAspClick);
    btnOk->OnClick = Bind(this, &TfrmImgFmt::btnOkClick);
    btnCancel->OnClick = Bind(this, &TfrmImgFmt::btnCancelClick);
    OnCreate = Bind(this, &TfrmImgFmt::FormCreate);
    OnShow = Bind(this, &TfrmImgFmt::FormShow);
    OnClose = Bind(this, &TfrmImgFmt::FormClose);

    // The engine exports with these settings.
    g_ExportSettings = this;
}

TfrmImgFmt::~TfrmImgFmt() {
    // Cleared only while it still points here, so another registered instance is left alone.
    if (g_ExportSettings == this)
        g_ExportSettings = nullptr;
}

void TfrmImgFmt::FormCreate(TObject*) {
    if (g_Lang) {
        g_Lang->ApplyToForm(this);
        SetCaption(g_Lang->GetText("TI_FORMAT"));
        // The keys follow the item order, which rgRevImageClick maps through CorrectionCodes and
        // rgRotateClick uses as is.
        const char* corrections[] = {"RB_NONE", "RB_MOVE", "RB_FIELD"};
        const char* rotations[] = {"RB_NONE", "RB_CLK", "RB_CNTCLK"};
        for (int i = 0; i < 3; ++i) {
            rgRevImage->Items()->Put(i, g_Lang->GetText(corrections[i]));
            rgRotate->Items()->Put(i, g_Lang->GetText(rotations[i]));
        }
    }
    // A plain track bar: no tick marks, no tab stop.
    SetWindowLongA(tbJpeg->Handle(), GWL_STYLE, WS_CHILD | WS_VISIBLE);
}

// Leaves EnableRotation false, so the rotation group stays disabled at the next show unless the
// caller sets it; EnableCorrection and AdjustingWidth are not touched here.
void TfrmImgFmt::ResetDefaults() {
    OrigWidth = 640;
    OrigHeight = 480;
    EnableFormat = true;
    AdjustingHeight = false;
    EnableRotation = false;
    EnableKeepSize = true;
    cbSize->SetItemIndex(3);
    SetQuality(75);
    SetFormat(0);
    SetSizeMode(1);
    Correction = 0;
    rgRevImage->SetItemIndex(0);
    Rotation = 0;
    rgRotate->SetItemIndex(0);
}

// Index 2 has no combo item: it is stored in Format while the combo and the quality controls keep
// their state.
void TfrmImgFmt::SetFormat(int index) {
    if (index != 2 && cbFmt->ItemIndex() != index)
        cbFmt->SetItemIndex(index);
    Format = index;
    if (index == 0) {
        gbJpeg->Font()->SetColor(clWindowText);
        tbJpeg->SetEnabled(true);
    } else if (index == 1) {
        gbJpeg->Font()->SetColor(clGrayText);
        tbJpeg->SetEnabled(false);
    }
}

void TfrmImgFmt::SetGenericSize(int index) {
    // -1 (no selection) and indices beyond the eight sizes are ignored.
    if (index < 0 || index > 7)
        return;
    GenericSizeIndex = index;
    csW->SetValue(GenericSizes[index][0]);
    csH->SetValue(GenericSizes[index][1]);
    // The targets are read back from the edits so they match what the fields show.
    TargetWidth = csW->Value();
    TargetHeight = csH->Value();
}

void TfrmImgFmt::SetQuality(int q) {
    if (q < 0 || q > 100)
        return;
    // tbJpegChange calls back here; the position check stops that round trip from setting the bar
    // again.
    if (tbJpeg->Position() != q)
        tbJpeg->SetPosition(q);
    lblJpeg->SetCaption(std::to_string(q));
    Quality = q;
}

void TfrmImgFmt::SetSizeMode(int mode) {
    SizeMode = mode;
    // Only mode 1 lets the user edit the sides; modes 0 and 3 fill them in, from the source size
    // or with the fixed 160 x 160.
    const bool exed = mode == 1;
    if (exed && !rbExed->Checked())
        rbExed->SetChecked(true);
    csW->SetEnabled(exed);
    csH->SetEnabled(exed);
    cbAsp->SetEnabled(exed);
    if (mode == 2) {
        if (!rbGen->Checked())
            rbGen->SetChecked(true);
        cbSize->SetEnabled(true);
        SetGenericSize(cbSize->ItemIndex());
    } else {
        cbSize->SetEnabled(false);
    }
    if (mode == 0) {
        if (!rbOrg->Checked())
            rbOrg->SetChecked(true);
        csW->SetValue(OrigWidth);
        csH->SetValue(OrigHeight);
        cbAsp->SetChecked(true);
    }
    if (mode == 3) {
        if (!rbPDA->Checked())
            rbPDA->SetChecked(true);
        cbAsp->SetChecked(false);
        csW->SetValue(160);
        csH->SetValue(160);
    }
}

void TfrmImgFmt::FollowWidth() {
    // Coupling applies only in Expansion/Reduction with aspect kept and a known source size.
    // Example: on a 1600 x 1200 source, width 800 gives height 800 * 1200 / 1600 = 600.
    if (!rbExed->Checked() || !cbAsp->Checked() || OrigWidth == 0 || OrigHeight == 0)
        return;
    int h = ScaledSide(csW->Value(), OrigHeight, OrigWidth);
    // Only the upper bound is checked: a result above the maximum leaves the height alone, while
    // one below the minimum is still set.
    if (h <= csH->MaxValue)
        csH->SetValue(h);
}

void TfrmImgFmt::FollowHeight() {
    if (!rbExed->Checked() || !cbAsp->Checked() || OrigWidth == 0 || OrigHeight == 0)
        return;
    // Mirror of FollowWidth: height 600 on a 1600 x 1200 source gives width 800.
    int w = ScaledSide(csH->Value(), OrigWidth, OrigHeight);
    if (w <= csW->MaxValue)
        csW->SetValue(w);
}

void TfrmImgFmt::SideChanged(TCSpinEdit* edit, int& target, bool guard, bool& other,
                             void (TfrmImgFmt::*follow)()) {
    // csWChange passes AdjustingWidth as guard and AdjustingHeight as other, so while FollowWidth
    // sets the height, AdjustingHeight is true and a height change arriving meanwhile sets its
    // target without following back to the width.
    int v = edit->Value();
    if (v >= edit->MinValue && v <= edit->MaxValue) {
        edit->Font()->SetColor(clBlack);
        target = v;
        if (!guard) {
            other = true;
            (this->*follow)();
            other = false;
        }
    } else {
        // An out-of-range value turns red and leaves the target at its last valid value.
        edit->Font()->SetColor(clRed);
    }
    // OK only while both sides are valid: a red number is never exported
    // with the other side's old target.
    auto valid = [](TCSpinEdit* e) {
        int x = e->Value();
        return x >= e->MinValue && x <= e->MaxValue;
    };
    btnOk->SetEnabled(valid(csW) && valid(csH));
}

void TfrmImgFmt::csWChange(TObject*) {
    SideChanged(csW, TargetWidth, AdjustingWidth, AdjustingHeight, &TfrmImgFmt::FollowWidth);
}

void TfrmImgFmt::csHChange(TObject*) {
    SideChanged(csH, TargetHeight, AdjustingHeight, AdjustingWidth, &TfrmImgFmt::FollowHeight);
}

void TfrmImgFmt::cbAspClick(TObject*) {
    // A picture without a side (no size known) gets the full range and no
    // coupling.
    if (cbAsp->Checked() && OrigWidth > 0 && OrigHeight > 0) {
        // The longer side gets MaxSide and the shorter one the proportional maximum, at least
        // MinValue: 3000 x 2000 allows width up to 4000 and height up to 2000 * 4000 / 3000 =
        // 2666. A square source takes the else branch, giving both sides 4000.
        if (OrigHeight < OrigWidth) {
            csW->MaxValue = MaxSide;
            csH->MaxValue = std::max(ScaledSide(OrigHeight, MaxSide, OrigWidth), csH->MinValue);
        } else {
            csH->MaxValue = MaxSide;
            csW->MaxValue = std::max(ScaledSide(OrigWidth, MaxSide, OrigHeight), csW->MinValue);
        }
        // The height is then recomputed from the current width under the new bounds.
        FollowWidth();
    } else {
        csW->MaxValue = MaxSide;
        csH->MaxValue = MaxSide;
    }
}

void TfrmImgFmt::cbFmtChange(TObject*) {
    SetFormat(cbFmt->ItemIndex());
}

void TfrmImgFmt::cbSizeChange(TObject*) {
    SetGenericSize(cbSize->ItemIndex());
}

void TfrmImgFmt::tbJpegChange(TObject*) {
    SetQuality(tbJpeg->Position());
}

void TfrmImgFmt::rbOrgClick(TObject* Sender) {
    // All four size radios share this handler; only the one being checked acts, through its Tag.
    auto* r = dynamic_cast<TRadioButton*>(Sender);
    if (r && r->Checked())
        SetSizeMode(r->Tag);
}

void TfrmImgFmt::rgRevImageClick(TObject*) {
    int i = rgRevImage->ItemIndex();
    // Item 1 (movement) stores code 3, item 2 (field) code 1, and item 0 stores 0.
    if (i >= 0 && i < 3)
        Correction = CorrectionCodes[i];
}

void TfrmImgFmt::rgRotateClick(TObject*) {
    int i = rgRotate->ItemIndex();
    if (i >= 0 && i < 3)
        Rotation = i;
}

void TfrmImgFmt::btnOkClick(TObject*) {
    // Cancelled is cleared before closing, so OK is the only close that reports acceptance.
    Cancelled = false;
    Close();
}

void TfrmImgFmt::btnCancelClick(TObject*) {
    Close();
}

void TfrmImgFmt::FormShow(TObject*) {
    csW->SetValue(OrigWidth);
    csH->SetValue(OrigHeight);

    // Each one-shot enable is applied and then set back to true, so a caller must set it again
    // before every show that needs it off.
    gbFmt->Font()->SetColor(EnableFormat ? clWindowText : clGrayText);
    cbFmt->SetEnabled(EnableFormat);
    EnableFormat = true;

    // Keep Image Size is offered only when allowed and both source sides are at most MaxSide: a
    // 5000 x 3000 source falls back to Expansion/Reduction.
    if (EnableKeepSize && OrigHeight <= MaxSide && OrigWidth <= MaxSide) {
        rbOrg->SetEnabled(true);
        rbOrg->SetChecked(true);
        SetSizeMode(0);
    } else {
        rbOrg->SetEnabled(false);
        rbExed->SetChecked(true);
        SetSizeMode(1);
    }
    EnableKeepSize = true;

    rgRevImage->SetEnabled(EnableCorrection);
    EnableCorrection = true;
    rgRotate->SetEnabled(EnableRotation);
    EnableRotation = true;

    Cancelled = true;
    // cbAspClick fits the size bounds to this source and, with aspect kept, derives the height
    // from the width.
    cbAspClick(cbAsp);
}

// Nothing is done on close; callers tell OK from any other close by Cancelled.
void TfrmImgFmt::FormClose(TObject*, TCloseAction&) {}
