// SetCtl: one vendor request that carries the four control bytes as its
// value and index words.

#include <fpcard/CUSB.h>

#include "device/ControlRequest.h"
#include "device/VendorRequest.h"

bool CUSB::SetCtl(unsigned char valueLow, unsigned char valueHigh, unsigned char indexLow, unsigned char indexHigh) {
    using fpcard::detail::Word;
    const unsigned char value[2] = {valueLow, valueHigh};
    const unsigned char index[2] = {indexLow, indexHigh};
    return fpcard::detail::RunControlRequest(*this, REQ_SET_CTL, Word(value), Word(index), nullptr);
}
