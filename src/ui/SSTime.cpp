#include "ui/SSTime.h"

#include "engine/Lang.h"

using namespace forms;

TfrmSSTime* frmSSTime = nullptr;

namespace {
int pendingInterval = 5;
}

TfrmSSTime::TfrmSSTime(TComponent* AOwner) : TForm(AOwner) {
    Name = "frmSSTime";
    SetCaption("Interval Time");
    btnOk = new TButton(this);
    btnCancel = new TButton(this);
    lblSec = new TLabel(this);
}

void TfrmSSTime::SetInterval(int seconds) {
    pendingInterval = seconds;
}

int TfrmSSTime::IntervalValue() {
    return pendingInterval;
}

void TfrmSSTime::FormCreate(TObject*) {}
void TfrmSSTime::FormShow(TObject*) {
    Cancelled = 1;
}
void TfrmSSTime::csTimeChange(TObject*) {}
void TfrmSSTime::csTimeKeyDown(TObject*, WORD&, TShiftState) {}
void TfrmSSTime::btnOkClick(TObject*) {}
void TfrmSSTime::btnCancelClick(TObject*) {}
void TfrmSSTime::btnOkKeyDown(TObject*, WORD&, TShiftState) {}
