// The Devices dialog.
#pragma once

#include "forms/Library.h"

class TfrmVexilDev : public forms::TForm {
public:
    explicit TfrmVexilDev(forms::TComponent* AOwner);
};

// Defined as null in VexilDev.cpp; it stays null until something assigns it.
extern TfrmVexilDev* frmVexilDev;
