// TypeA_ActiveState: the reader's type A state command 0x13, passed on unchanged.

#include "cardreader/Commands.h"

unsigned char CUSB::TypeA_ActiveState(unsigned char* data, unsigned short* dataLength, unsigned short requestIndex) {
    return fpcard::detail::PlainDataCommand(*this, fpcard::detail::kCmdTypeAState, data, dataLength, requestIndex);
}
