/*
 * Receives one picture on its own thread, storing the result before signalling.
 */
#include "device/Cptth.h"

#include "device/Vexilcpt.h"

void CaptTh::Execute() {
    CaptureResult = context_.ReceiveStillPicture();
    SetEvent(CaptureDoneEvent);
}
