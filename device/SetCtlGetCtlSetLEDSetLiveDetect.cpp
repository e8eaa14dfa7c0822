// SetCtl, GetCtl, SetLED and SetLiveDetect: one vendor request each.

#include <fpcard/CUSB.h>

#include "device/ControlRequest.h"
#include "device/VendorRequest.h"

using fpcard::detail::RunControlRequest;
using fpcard::detail::Word;

bool CUSB::SetCtl(unsigned char valueLow, unsigned char valueHigh, unsigned char indexLow, unsigned char indexHigh) {
    const unsigned char value[2] = {valueLow, valueHigh};
    const unsigned char index[2] = {indexLow, indexHigh};
    return RunControlRequest(*this, REQ_SET_CTL, Word(value), Word(index), nullptr);
}

bool CUSB::GetCtl(unsigned char* control) {
    return RunControlRequest(*this, REQ_GET_CTL, Word(control), Word(control + 2), control);
}

bool CUSB::SetLED(bool on) { return RunControlRequest(*this, REQ_SET_LED, on ? 1 : 0, 0, nullptr); }

bool CUSB::SetLiveDetect(bool on) { return RunControlRequest(*this, REQ_SET_LIVE_DETECT, on ? 1 : 0, 0, nullptr); }
