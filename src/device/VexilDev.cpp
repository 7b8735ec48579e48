/*
 * Defines the form's program-wide pointer, starting null, and a constructor that sets only the
 * form's Name.
 */
#include "device/VexilDev.h"

TfrmVexilDev* frmVexilDev = nullptr;

TfrmVexilDev::TfrmVexilDev(forms::TComponent* AOwner) : forms::TForm(AOwner) {
    Name = "frmVexilDev";
}
