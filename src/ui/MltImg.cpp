#include "ui/MltImg.h"

TfrmMltImg* frmMltImg = nullptr;

TfrmMltImg::TfrmMltImg(forms::TComponent* AOwner) : forms::TForm(AOwner) {
    Name = "frmMltImg";
}
