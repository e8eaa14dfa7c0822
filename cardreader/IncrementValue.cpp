// IncrementValue: adds an amount to a value block.

#include "cardreader/ChangeValue.h"

unsigned char CUSB::IncrementValue(unsigned char keyType, unsigned char sector, unsigned char block,
                                   unsigned char* key, unsigned char* value, unsigned short requestIndex) {
    using namespace fpcard::detail;
    return ChangeValue(*this, kIncrement, keyType, sector, block, key, value, requestIndex);
}
