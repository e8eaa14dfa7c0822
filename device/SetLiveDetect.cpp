// SetLiveDetect: one vendor request, value 1 for on and 0 for off.

#include <fpcard/CUSB.h>

#include "device/ControlRequest.h"

bool CUSB::SetLiveDetect(bool on) {
    return fpcard::detail::RunControlRequest(*this, REQ_SET_LIVE_DETECT, on ? 1 : 0, 0, nullptr);
}
