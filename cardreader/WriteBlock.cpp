// WriteBlock: one 16-byte block of a MIFARE Classic card.

#include "cardreader/Commands.h"

unsigned char CUSB::WriteBlock(unsigned char keyType, unsigned char sector, unsigned char block, unsigned char* key,
                               unsigned char* data, unsigned short requestIndex) {
    using namespace fpcard::detail;
    return WriteBlockCommand(*this, kCmdWriteBlock, keyType, sector, block, key, data, kBlockSize, requestIndex);
}
