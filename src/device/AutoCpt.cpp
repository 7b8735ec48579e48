/*
 * Defines the automatic capture dialog and its program-wide pointer.
 */
#include "device/AutoCpt.h"

TfrmAuto* frmAuto = nullptr;

TfrmAuto::TfrmAuto(forms::TComponent* AOwner) : forms::TForm(AOwner) {
    Name = "frmAuto";
}
