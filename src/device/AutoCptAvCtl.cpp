// The automatic capture's calls into the transport window.
#include "device/AutoCpt.h"

#include "device/Defvtrcmd.h"
#include "device/Vexilcpt.h"

bool TfrmAuto::SendDeckCommand(int mode) {
    return g_VexilVtr && g_VexilVtr->SendCommand(mode, false);
}

bool TfrmAuto::CaptureNow() {
    return g_VexilCpt && g_VexilCpt->CaptureStill() == ccOk;
}
