// WriteBlock: one 16-byte block of a MIFARE Classic card.

#include "cardreader/CardGates.h"
#include "cardreader/Commands.h"

using namespace fpcard::detail;

unsigned char CUSB::WriteBlock(unsigned char keyType, unsigned char sector, unsigned char block, unsigned char* key,
                               unsigned char* data, unsigned short requestIndex) {
    if (const unsigned char refused = CardCommandGate(*this)) return refused;
    ReaderFrame frame = BlockCommand(kCmdWriteBlock, keyType, sector, BlockAddress(sector, block), key);
    frame.Add(data, kBlockSize);
    return StatusResult(Exchange(*this, frame, requestIndex));
}
