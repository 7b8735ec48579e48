// The automatic capture dialog.
#pragma once

#include "forms/Library.h"

class TfrmAuto : public forms::TForm {
public:
    explicit TfrmAuto(forms::TComponent* AOwner);
};

extern TfrmAuto* frmAuto;
