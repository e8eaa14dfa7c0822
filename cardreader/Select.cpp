// Select: anticollision and SELECT, run by the module; the reply carries what the
// card answered (its UID and SAK).

#include "cardreader/Commands.h"

unsigned char CUSB::Select(unsigned char* data, unsigned short* dataLength, unsigned short requestIndex) {
    return fpcard::detail::PlainDataCommand(*this, fpcard::detail::kCmdSelect, data, dataLength, requestIndex);
}
