// The Image Format dialog.
#pragma once

#include "forms/Library.h"

class TfrmImgFmt : public forms::TForm {
public:
    explicit TfrmImgFmt(forms::TComponent* AOwner);
};

extern TfrmImgFmt* frmImgFmt;
