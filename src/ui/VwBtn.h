// The viewer's button bar.
#pragma once

#include "forms/Library.h"

class TfrmViewBtn : public forms::TForm {
public:
    explicit TfrmViewBtn(forms::TComponent* AOwner);
};

extern TfrmViewBtn* frmViewBtn;
