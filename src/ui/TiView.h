// The Title Image dialog.
#pragma once

#include "forms/Library.h"

class TfrmTiView : public forms::TForm {
public:
    explicit TfrmTiView(forms::TComponent* AOwner);
};

extern TfrmTiView* frmTiView;
