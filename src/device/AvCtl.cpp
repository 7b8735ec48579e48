/*
 * Holds the deck's transport window. On creation it makes the program-wide device objects once and
 * points the deck controller's notifications at this window. Each WM_DECKSTATUS then updates the
 * power, counter and mode the window shows and clears the controller's matching flags.
 */
#include "device/AvCtl.h"

#include "device/Defvtrcmd.h"
#include "device/Vexilcpt.h"
#include "device/Vexilreg.h"
#include "device/Vexilsys.h"
#include "engine/Messages.h"

TfrmAvCtl* frmAvCtl = nullptr;

TfrmAvCtl::TfrmAvCtl(forms::TComponent* AOwner) : forms::TForm(AOwner) {
    Name = "frmAvCtl";
    OnCreate = [this](forms::TObject*) { FormCreate(); };
}

void TfrmAvCtl::FormCreate() {
    // The program-wide device objects, made once and kept until the end.
    if (!g_VexilIO) {
        g_VexilIO = new CVexilIO();
        // The deck controller is made before the capture object, which is given a pointer to it.
        g_VexilVtr = new VexilVtr(*g_VexilIO);
        g_VexilSys = new VexilSys(*g_VexilIO);
        g_VexilCpt = new VexilCpt(*g_VexilIO, g_VexilVtr);
        g_VexilReg = new CVexilReg();
    }
    g_VexilVtr->SetDeckMode(dmUnknown);
    g_VexilVtr->SetNotifyWindow(Handle());
}

void TfrmAvCtl::Dispatch(forms::TMessage& m) {
    if (m.Msg == WM_DECKSTATUS) {
        OnDeckStatus(m);
        return;
    }
    forms::TForm::Dispatch(m);
}

void TfrmAvCtl::OnDeckStatus(forms::TMessage& m) {
    if (!g_VexilVtr)
        return;
    if (m.LParam & dsPowerChanged) {
        DeckPowerOn = (m.LParam & dsPowerOn) != 0;
        ShownMode = dmUnknown;
        // Only the power flag is acknowledged here; the time code and mode flags stay set, so a
        // later message carries them.
        g_VexilVtr->PowerChanged = 0;
        return;
    }
    if (m.LParam & dsTimecodeChanged) {
        CounterText = g_VexilVtr->TimecodeText().substr(0, 12);
        g_VexilVtr->TimecodeChanged = 0;
    }
    if (m.LParam & dsModeChanged) {
        ShownMode = static_cast<int>(m.WParam);
        g_VexilVtr->ModeChanged = 0;
    }
}
