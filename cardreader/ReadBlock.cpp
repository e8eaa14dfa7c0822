// ReadBlock: one 16-byte block of a MIFARE Classic card.

#include "cardreader/Commands.h"

unsigned char CUSB::ReadBlock(unsigned char keyType, unsigned char sector, unsigned char block, unsigned char* key,
                              unsigned char* data, unsigned short* dataLength, unsigned short requestIndex) {
    return fpcard::detail::ReadBlockCommand(*this, fpcard::detail::kCmdReadBlock, keyType, sector, block, key, data,
                                            dataLength, requestIndex);
}
