/*
 * The HTML album dialog: a title with its text and background colours, and an optional limit on
 * the images' width. The constructor builds the controls in code. FormShow loads the stored
 * settings and marks the dialog as cancelled. The check box and spin edit handlers keep MaxWidth
 * in step with the controls. OK stores the colours, limit and title in the settings, sets
 * TextColor and BackColor and clears Cancelled, so the caller reads the results only when
 * Cancelled is false.
 */
#include "ui/HTMLdlg.h"

#include "engine/Lang.h"
#include "engine/Profile.h"
#include "ui/Cspin.h"
#include "ui/FormParts.h"

using namespace forms;
using formparts::Make;

TfrmHTML* frmHTML = nullptr;

namespace {

// A colour of the settings file: the platform value 0x00BBGGRR in decimal;
// a value with bits above the 24 colour bits is no colour and counts as missing.
bool ReadColor(const char* key, TColor& colour) {
    // On a false return the colour is left as it was, so FormShow keeps the current one.
    int value = 0;
    if (!g_Profile || !g_Profile->ReadInt(ini::INIT, key, value) || (value & ~0xFFFFFF) != 0)
        return false;
    colour = value;
    return true;
}

} // namespace

TfrmHTML::TfrmHTML(TComponent* AOwner) : TForm(AOwner) {
    Name = "frmHTML";
    SetBorderStyle(bsDialog);
    Position = poMainFormCenter;
    SetCaption("HTML Album");
    SetClientSize(375, 242);

    gbTitle = Make<TGroupBox>(this, this, "gbTitle", 8, 8, 359, 96);
    gbTitle->SetCaption("Title");
    edTitle = Make<TEdit>(this, gbTitle, "edTitle", 14, 24, 331, 24);
    edTitle->SetText("My Pictures");
    edTitle->SetColor(clWhite);
    edTitle->Font()->SetColor(clBlack);
    btnFColor = Make<TButton>(this, gbTitle, "btnFColor", 14, 58, 110, 25);
    btnFColor->SetCaption("Font Color");
    btnBColor = Make<TButton>(this, gbTitle, "btnBColor", 132, 58, 110, 25);
    btnBColor->SetCaption("Back Color");

    gbImage = Make<TGroupBox>(this, this, "gbImage", 8, 112, 359, 86);
    cbImgSize = Make<TCheckBox>(this, gbImage, "cbImgSize", 14, 22, 330, 17);
    cbImgSize->SetCaption("Limit horizontal size of the images");
    cbImgSize->SetChecked(true);
    lblMax = Make<TLabel>(this, gbImage, "lblMax", 30, 52, 110, 13);
    lblMax->SetCaption(" Maximum pixels ");
    lblMax->Font()->SetColor(clWindowText);
    seMax = Make<TCSpinEdit>(this, gbImage, "seMax", 150, 48, 70, 22);
    seMax->MinValue = 100;
    seMax->MaxValue = 3000;
    seMax->SetValue(480);

    dlgColor = new TColorDialog(this);
    dlgColor->Name = "dlgColor";

    formparts::MakeOkCancel(this, btnOk, btnCancel, 208, 209);

    btnFColor->OnClick = Bind(this, &TfrmHTML::btnFColorClick);
    btnBColor->OnClick = Bind(this, &TfrmHTML::btnBColorClick);
    cbImgSize->OnClick = Bind(this, &TfrmHTML::cbImgSizeClick);
    seMax->OnChange = Bind(this, &TfrmHTML::seMaxChange);
    btnOk->OnClick = Bind(this, &TfrmHTML::btnOkClick);
    btnCancel->OnClick = Bind(this, &TfrmHTML::btnCancelClick);
    OnCreate = Bind(this, &TfrmHTML::FormCreate);
    OnShow = Bind(this, &TfrmHTML::FormShow);
}

void TfrmHTML::FormCreate(TObject*) {
    if (!g_Lang)
        return;
    g_Lang->ApplyToForm(this);
    SetCaption(g_Lang->GetText("TI_HTALBUM"));
}

void TfrmHTML::FormShow(TObject*) {
    // Set on every showing, so closing the dialog without OK reads as cancelled.
    Cancelled = true;
    TColor colour = 0;
    if (ReadColor(ini::HTML_BG, colour))
        edTitle->SetColor(colour);
    if (ReadColor(ini::HTML_TX, colour))
        edTitle->Font()->SetColor(colour);
    int size = 0;
    if (g_Profile && g_Profile->ReadInt(ini::INIT, ini::HTML_SIZE, size))
        seMax->SetValue(size);
    // Called directly, because writing a value whose text is unchanged raises no OnChange, yet
    // MaxWidth must follow the value shown.
    seMaxChange(seMax);
    std::string title;
    if (g_Profile && g_Profile->ReadString(ini::INIT, ini::HTML_TITLE, title))
        edTitle->SetText(title);
}

uint32_t TfrmHTML::LimitValue() {
    // Clamped to 100–3000; for example, a typed 50 gives 100.
    return static_cast<uint32_t>(seMax->Checked());
}

bool TfrmHTML::ChooseColor(TColor& colour) {
    dlgColor->Color = colour;
    // A dismissed colour dialog leaves the colour untouched.
    if (!dlgColor->Execute())
        return false;
    colour = dlgColor->Color;
    return true;
}

void TfrmHTML::btnFColorClick(TObject*) {
    TColor colour = edTitle->Font()->Color();
    if (ChooseColor(colour))
        edTitle->Font()->SetColor(colour);
}

void TfrmHTML::btnBColorClick(TObject*) {
    TColor colour = edTitle->Color();
    if (ChooseColor(colour))
        edTitle->SetColor(colour);
}

void TfrmHTML::cbImgSizeClick(TObject*) {
    const bool limited = cbImgSize->Checked();
    seMax->SetEnabled(limited);
    lblMax->Font()->SetColor(limited ? clWindowText : clGrayText);
    // NoLimit stands for an unchecked box, whatever the spin edit holds.
    MaxWidth = limited ? LimitValue() : NoLimit;
}

void TfrmHTML::seMaxChange(TObject*) {
    MaxWidth = cbImgSize->Checked() ? LimitValue() : NoLimit;
}

void TfrmHTML::btnOkClick(TObject*) {
    // The number the limit takes is the one shown and stored.
    const uint32_t limit = LimitValue();
    // Writes the clamped number back, so the field shows the stored value.
    seMax->SetValue(static_cast<int32_t>(limit));
    MaxWidth = cbImgSize->Checked() ? limit : NoLimit;
    // The colours are stored as the numbers ColorToRGB gives, and FormShow reads them back only
    // when they fit in 24 bits.
    TextColor = ColorToRGB(edTitle->Font()->Color());
    BackColor = ColorToRGB(edTitle->Color());
    if (g_Profile) {
        g_Profile->WriteInt(ini::INIT, ini::HTML_TX, static_cast<int>(TextColor));
        g_Profile->WriteInt(ini::INIT, ini::HTML_BG, static_cast<int>(BackColor));
        g_Profile->WriteInt(ini::INIT, ini::HTML_SIZE, static_cast<int>(limit));
        g_Profile->WriteString(ini::INIT, ini::HTML_TITLE, edTitle->Text());
    }
    Cancelled = false;
    formparts::CloseAccepted(this);
}

void TfrmHTML::btnCancelClick(TObject*) {
    // Cancelled stays true from FormShow.
    Close();
}
