#include "ui/ImgFmt.h"

TfrmImgFmt* frmImgFmt = nullptr;

TfrmImgFmt::TfrmImgFmt(forms::TComponent* AOwner) : forms::TForm(AOwner) {
    Name = "frmImgFmt";
}
