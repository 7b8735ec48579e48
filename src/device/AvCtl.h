// The transport window of the deck.
#pragma once

#include "forms/Library.h"

#include <string>

class TfrmAvCtl : public forms::TForm {
public:
    explicit TfrmAvCtl(forms::TComponent* AOwner);

    // The deck's state as the last WM_DECKSTATUS messages told it.
    bool DeckPowerOn = false;
    int ShownMode = 15;
    std::string CounterText = "00:00:00:00";

protected:
    void Dispatch(forms::TMessage& m) override;

private:
    void FormCreate();
    // WM_DECKSTATUS: a power change alone; then time code and mode. Clearing
    // the deck controller's flags acknowledges them.
    void OnDeckStatus(forms::TMessage& m);
};

extern TfrmAvCtl* frmAvCtl;
