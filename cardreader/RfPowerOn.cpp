// RfPowerOn: switches the reader's RF field on.

#include "cardreader/Commands.h"

unsigned char CUSB::RfPowerOn(unsigned short requestIndex) {
    return fpcard::detail::SwitchField(*this, fpcard::detail::kCmdRfOn, requestIndex);
}
