#include "ui/SSTime.h"

TfrmSSTime* frmSSTime = nullptr;

TfrmSSTime::TfrmSSTime(forms::TComponent* AOwner) : forms::TForm(AOwner) {
    Name = "frmSSTime";
}
