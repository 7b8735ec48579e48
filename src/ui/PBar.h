// The progress window ("Please wait...").
#pragma once

#include "forms/Library.h"

class TfrmWait : public forms::TForm {
public:
    explicit TfrmWait(forms::TComponent* AOwner);
};

extern TfrmWait* frmWait;
