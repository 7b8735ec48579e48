#include "ui/HTMLdlg.h"

TfrmHTML* frmHTML = nullptr;

TfrmHTML::TfrmHTML(forms::TComponent* AOwner) : forms::TForm(AOwner) {
    Name = "frmHTML";
}
