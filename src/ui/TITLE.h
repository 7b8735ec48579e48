// The splash and About window.
#pragma once

#include "forms/Library.h"

class TfrmTitle : public forms::TForm {
public:
    explicit TfrmTitle(forms::TComponent* AOwner);
};

extern TfrmTitle* frmTitle;
