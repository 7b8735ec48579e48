// The HTML Album dialog.
#pragma once

#include "forms/Library.h"

class TfrmHTML : public forms::TForm {
public:
    explicit TfrmHTML(forms::TComponent* AOwner);
};

extern TfrmHTML* frmHTML;
