// RfPowerOff: switches the reader's RF field off.

#include "cardreader/Commands.h"

unsigned char CUSB::RfPowerOff(unsigned short requestIndex) {
    return fpcard::detail::SwitchField(*this, fpcard::detail::kCmdRfOff, requestIndex);
}
