// The transport window of the deck.
#pragma once

#include "forms/Library.h"

class TfrmAvCtl : public forms::TForm {
public:
    explicit TfrmAvCtl(forms::TComponent* AOwner);
};

extern TfrmAvCtl* frmAvCtl;
