/*
 * Runs a small modal dialog that edits one whole number of seconds in a spin edit bounded by
 * SlideShowIntervalMin and SlideShowIntervalMax. Cancelled is set at each show and cleared only by
 * an accepted value, so the caller reads IntervalValue only when Cancelled is 0. Every change
 * recolours the number and enables OK only while it is in range.
 */
#include "ui/SSTime.h"

#include "engine/Lang.h"
#include "ui/Cspin.h"

using namespace forms;

TfrmSSTime* frmSSTime = nullptr;

TfrmSSTime::TfrmSSTime(TComponent* AOwner) : TForm(AOwner) {
    Name = "frmSSTime";
    SetCaption("Interval Time");
    SetBorderStyle(bsDialog);
    SetBorderIcons(biSystemMenu | biMaximize);
    Position = poOwnerFormCenter;
    HorzScrollBar()->SetVisible(false);
    VertScrollBar()->SetVisible(false);
    SetClientSize(265, 78);
    Font()->SetName("\x82\x6c\x82\x72 \x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e");
    Font()->SetHeight(-12);
    Font()->SetCharset(SHIFTJIS_CHARSET);

    csTime = new TCSpinEdit(this);
    csTime->Name = "csTime";
    // The bounds set here are the ones InRange checks against, so the dialog and its caller share
    // one range.
    csTime->MinValue = SlideShowIntervalMin;
    csTime->MaxValue = SlideShowIntervalMax;
    csTime->SetBounds(30, 25, 61, 21);
    csTime->SetParent(this);

    btnOk = new TButton(this);
    btnOk->Name = "btnOk";
    btnOk->SetCaption("OK");
    btnOk->SetDefault(true);
    btnOk->SetBounds(180, 14, 71, 21);
    btnOk->SetParent(this);

    btnCancel = new TButton(this);
    btnCancel->Name = "btnCancel";
    btnCancel->SetCaption("Cancel");
    btnCancel->SetBounds(180, 44, 71, 21);
    btnCancel->SetParent(this);

    lblSec = new TLabel(this);
    lblSec->Name = "lblSec";
    lblSec->SetCaption("sec.");
    lblSec->SetBounds(100, 30, 20, 12);
    lblSec->SetParent(this);

    OnCreate = Bind(this, &TfrmSSTime::FormCreate);
    OnShow = Bind(this, &TfrmSSTime::FormShow);
    csTime->OnChange = Bind(this, &TfrmSSTime::csTimeChange);
    csTime->OnKeyDown = Bind(this, &TfrmSSTime::csTimeKeyDown);
    btnOk->OnClick = Bind(this, &TfrmSSTime::btnOkClick);
    btnOk->OnKeyDown = Bind(this, &TfrmSSTime::btnOkKeyDown);
    btnCancel->OnClick = Bind(this, &TfrmSSTime::btnCancelClick);
    // Cancel shares OK's key handler, so Escape closes the dialog from either button.
    btnCancel->OnKeyDown = Bind(this, &TfrmSSTime::btnOkKeyDown);
}

void TfrmSSTime::SetInterval(int seconds) {
    csTime->SetValue(seconds);
}

int TfrmSSTime::IntervalValue() {
    return csTime->Value();
}

bool TfrmSSTime::InRange() {
    const int v = csTime->Value();
    return v >= csTime->MinValue && v <= csTime->MaxValue;
}

void TfrmSSTime::FormCreate(TObject*) {
    if (!g_Lang)
        return;
    g_Lang->ApplyToForm(this);
    SetCaption(g_Lang->GetText("TI_SSTIME"));
}

void TfrmSSTime::FormShow(TObject*) {
    Cancelled = 1;
}

void TfrmSSTime::csTimeChange(TObject*) {
    const bool ok = InRange();
    // An out-of-range number is drawn in another colour and OK is disabled, so a click cannot
    // accept it.
    csTime->Font()->SetColor(ok ? clBlack : static_cast<TColor>(255));
    btnOk->SetEnabled(ok);
}

void TfrmSSTime::csTimeKeyDown(TObject*, WORD& Key, TShiftState) {
    if (Key == VK_RETURN) {
        // Enter accepts only an in-range number; otherwise the dialog stays open and Cancelled is
        // left at 1.
        if (InRange()) {
            Cancelled = 0;
            Close();
        }
    } else if (Key == VK_ESCAPE) {
        // Escape closes without clearing Cancelled, as Cancel does.
        Close();
    }
}

void TfrmSSTime::btnOkClick(TObject*) {
    // No range check here: csTimeChange keeps OK disabled while the number is out of range.
    Cancelled = 0;
    Close();
}

void TfrmSSTime::btnCancelClick(TObject*) {
    Close();
}

void TfrmSSTime::btnOkKeyDown(TObject*, WORD& Key, TShiftState) {
    if (Key == VK_ESCAPE)
        Close();
}
