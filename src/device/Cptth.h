// The capture thread: receives one still picture over the transfer link,
// stores its result in CaptureResult and then sets CaptureDoneEvent.
#pragma once

#include "forms/Classes.h"

class VexilCpt;

class CaptTh : public forms::TThread {
public:
    explicit CaptTh(VexilCpt& context) : forms::TThread(true), context_(context) {}

protected:
    void Execute() override;

private:
    VexilCpt& context_;
};
