// ReadValue: the value of a value block (the ReadBlock frame with its own
// command byte).

#include "cardreader/Commands.h"

unsigned char CUSB::ReadValue(unsigned char keyType, unsigned char sector, unsigned char block, unsigned char* key,
                              unsigned char* data, unsigned short* dataLength, unsigned short requestIndex) {
    return fpcard::detail::ReadBlockCommand(*this, fpcard::detail::kCmdReadValue, keyType, sector, block, key, data,
                                            dataLength, requestIndex);
}
