// WriteSectorFieldContent: a range of sectors, one sector write each; the
// first refused sector ends the call.

#include "cardreader/CardGates.h"
#include "cardreader/Commands.h"

using namespace fpcard::detail;

unsigned char CUSB::WriteSectorFieldContent(unsigned char keyType, unsigned char firstSector,
                                            unsigned char lastSector, unsigned char* key, unsigned char* data,
                                            unsigned short requestIndex) {
    if (const unsigned char refused = CardCommandGate(*this)) return refused;
    if (lastSector < firstSector) return 0;
    for (int sector = firstSector; sector <= lastSector; ++sector) {
        const unsigned char* sectorData = data + kSectorDataSize * static_cast<unsigned int>(sector - firstSector);
        ReaderFrame frame =
            SectorWriteFrame(kSecondGenerationProtocol, keyType, static_cast<unsigned char>(sector), key, sectorData);
        if (StatusResult(Exchange(*this, frame, requestIndex)) == 0) return 0;
    }
    return 1;
}
