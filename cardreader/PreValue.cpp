// PreValue: formats a block as a value block with a starting value.

#include "cardreader/CardGates.h"
#include "cardreader/Commands.h"

using namespace fpcard::detail;

unsigned char CUSB::PreValue(unsigned char keyType, unsigned char sector, unsigned char block, unsigned char* key,
                             unsigned char* value, unsigned short requestIndex) {
    if (const unsigned char refused = CardCommandGate(*this)) return refused;
    ReaderFrame frame = BlockCommand(kCmdPreValue, keyType, sector, BlockAddress(sector, block), key);
    frame.Add(value, kValueSize);
    return StatusResult(Exchange(*this, frame, requestIndex));
}
