// DecrementValue: subtracts an amount from a value block.

#include "cardreader/ChangeValue.h"

unsigned char CUSB::DecrementValue(unsigned char keyType, unsigned char sector, unsigned char block,
                                   unsigned char* key, unsigned char* value, unsigned short requestIndex) {
    using namespace fpcard::detail;
    return ChangeValue(*this, kDecrement, keyType, sector, block, key, value, requestIndex);
}
