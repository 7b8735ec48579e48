#include "device/AvCtl.h"

TfrmAvCtl* frmAvCtl = nullptr;

TfrmAvCtl::TfrmAvCtl(forms::TComponent* AOwner) : forms::TForm(AOwner) {
    Name = "frmAvCtl";
}
