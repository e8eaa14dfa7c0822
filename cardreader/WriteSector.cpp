// WriteSector: the 48 data bytes of one sector.

#include "cardreader/CardGates.h"
#include "cardreader/Commands.h"

using namespace fpcard::detail;

unsigned char CUSB::WriteSector(unsigned char keyType, unsigned char sector, unsigned char* key, unsigned char* data,
                                unsigned short requestIndex) {
    if (const unsigned char refused = CardCommandGate(*this)) return refused;
    ReaderFrame frame = SectorWriteFrame(kSecondGenerationProtocol, keyType, sector, key, data);
    return StatusResult(Exchange(*this, frame, requestIndex));
}
