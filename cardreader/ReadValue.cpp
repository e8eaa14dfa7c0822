// ReadValue: the value of a value block.

#include "cardreader/CardGates.h"
#include "cardreader/Commands.h"

using namespace fpcard::detail;

unsigned char CUSB::ReadValue(unsigned char keyType, unsigned char sector, unsigned char block, unsigned char* key,
                              unsigned char* data, unsigned short* dataLength, unsigned short requestIndex) {
    if (const unsigned char refused = CardCommandGate(*this)) return refused;
    ReaderFrame frame = BlockCommand(kCmdReadValue, keyType, sector, BlockAddress(sector, block), key);
    return DeliverData(Exchange(*this, frame, requestIndex), data, dataLength);
}
