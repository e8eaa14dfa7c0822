// GetCtl: one vendor request; the 4 control bytes go out as its value and
// index words and the module's answer comes back into them.

#include <fpcard/CUSB.h>

#include "device/ControlRequest.h"
#include "device/VendorRequest.h"

bool CUSB::GetCtl(unsigned char* control) {
    using fpcard::detail::Word;
    return fpcard::detail::RunControlRequest(*this, REQ_GET_CTL, Word(control), Word(control + 2), control);
}
