#include "ui/ImgProp.h"

TfrmImgProp* frmImgProp = nullptr;

TfrmImgProp::TfrmImgProp(forms::TComponent* AOwner) : forms::TForm(AOwner) {
    Name = "frmImgProp";
}
