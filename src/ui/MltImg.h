// The multi-image sheet.
#pragma once

#include "forms/Library.h"

class TfrmMltImg : public forms::TForm {
public:
    explicit TfrmMltImg(forms::TComponent* AOwner);
};

extern TfrmMltImg* frmMltImg;
