// WupA: WUPA, which also wakes a HALTed card; the reply carries its ATQA.

#include "cardreader/Commands.h"

unsigned char CUSB::WupA(unsigned char* data, unsigned short* dataLength, unsigned short requestIndex) {
    return fpcard::detail::PlainDataCommand(*this, fpcard::detail::kCmdWupA, data, dataLength, requestIndex);
}
