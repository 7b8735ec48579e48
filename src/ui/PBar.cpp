#include "ui/PBar.h"

TfrmWait* frmWait = nullptr;

TfrmWait::TfrmWait(forms::TComponent* AOwner) : forms::TForm(AOwner) { Name = "frmWait"; }
