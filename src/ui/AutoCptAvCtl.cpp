// The automatic capture's calls into the transport window: its capture run
// and its deck command routine (which also lights the lamps, on the window's
// own thread).
#include "ui/AutoCpt.h"

#include "ui/AvCtl.h"

bool TfrmAuto::SendDeckCommand(int mode) {
    return frmAvCtl && frmAvCtl->SendDeckCommand(mode);
}

bool TfrmAuto::CaptureNow() {
    return frmAvCtl && frmAvCtl->CaptureNow();
}
