// B_WriteSectorFieldContent: a range of sectors, first generation. Two
// preamble frames (the serial-number frame, then command 0x02) prepare the
// module; then one sector write follows per sector, and the first refused
// sector ends the call.

#include "cardreader/CardGates.h"
#include "cardreader/Commands.h"

using namespace fpcard::detail;

unsigned char CUSB::B_WriteSectorFieldContent(unsigned char keyType, unsigned char firstSector,
                                              unsigned char lastSector, unsigned char* key, unsigned char* data) {
    if (const unsigned char refused = FirstGenerationGate(*this)) return refused;
    if (lastSector < firstSector) return 0;

    // A preamble answered with 0x25 does not stop the sequence.
    for (const unsigned char preamble : {kCmdReadSerial, kCmdLegacyHoldCard})
        if (!Accepted(SendLegacyPlainCommand(*this, preamble, kLegacyFieldWriteIndex), Layout::Envelope)) return 0;

    for (int sector = firstSector; sector <= lastSector; ++sector) {
        const unsigned char* sectorData = data + kSectorDataSize * static_cast<unsigned int>(sector - firstSector);
        ReaderFrame frame =
            SectorWriteFrame(kFirstGenerationProtocol, keyType, static_cast<unsigned char>(sector), key, sectorData);
        if (!Accepted(Exchange(*this, frame, kLegacyFieldWriteIndex), Layout::Envelope, Refusals::NakOrLegacy))
            return 0;
    }
    return 1;
}
