#include "ui/VwBtn.h"

TfrmViewBtn* frmViewBtn = nullptr;

TfrmViewBtn::TfrmViewBtn(forms::TComponent* AOwner) : forms::TForm(AOwner) {
    Name = "frmViewBtn";
}
