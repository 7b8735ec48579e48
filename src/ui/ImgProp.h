// The Image Properties dialog.
#pragma once

#include "forms/Library.h"

class TfrmImgProp : public forms::TForm {
public:
    explicit TfrmImgProp(forms::TComponent* AOwner);
};

extern TfrmImgProp* frmImgProp;
