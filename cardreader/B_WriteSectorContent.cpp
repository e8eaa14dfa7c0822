// B_WriteSectorContent: the 48 data bytes of one sector, first generation.

#include "cardreader/CardGates.h"
#include "cardreader/Commands.h"

using namespace fpcard::detail;

unsigned char CUSB::B_WriteSectorContent(unsigned char keyType, unsigned char sector, unsigned char* key,
                                         unsigned char* data) {
    if (const unsigned char refused = FirstGenerationGate(*this)) return refused;
    ReaderFrame frame = SectorWriteFrame(kFirstGenerationProtocol, keyType, sector, key, data);
    return Accepted(Exchange(*this, frame, kLegacyCommandIndex), Layout::Envelope, Refusals::NakOrLegacy) ? 1 : 0;
}
