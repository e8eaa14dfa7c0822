// ReqA: REQA, which wakes a card in the IDLE state; the reply carries its ATQA.

#include "cardreader/Commands.h"

unsigned char CUSB::ReqA(unsigned char* data, unsigned short* dataLength, unsigned short requestIndex) {
    return fpcard::detail::PlainDataCommand(*this, fpcard::detail::kCmdReqA, data, dataLength, requestIndex);
}
