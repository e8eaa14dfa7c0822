// SetLED: one vendor request, value 1 for on and 0 for off.

#include <fpcard/CUSB.h>

#include "device/ControlRequest.h"

bool CUSB::SetLED(bool on) { return fpcard::detail::RunControlRequest(*this, REQ_SET_LED, on ? 1 : 0, 0, nullptr); }
