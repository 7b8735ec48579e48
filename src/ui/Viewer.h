// The image viewer.
#pragma once

#include "forms/Library.h"

class TfrmView : public forms::TForm {
public:
    explicit TfrmView(forms::TComponent* AOwner);
};

extern TfrmView* frmView;
