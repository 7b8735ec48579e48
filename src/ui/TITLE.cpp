#include "ui/TITLE.h"

TfrmTitle* frmTitle = nullptr;

TfrmTitle::TfrmTitle(forms::TComponent* AOwner) : forms::TForm(AOwner) {
    Name = "frmTitle";
}
