// ReadSector: the 48 data bytes of one sector.

#include "cardreader/CardGates.h"
#include "cardreader/Commands.h"

using namespace fpcard::detail;

unsigned char CUSB::ReadSector(unsigned char keyType, unsigned char sector, unsigned char* key, unsigned char* data,
                               unsigned short* dataLength, unsigned short requestIndex) {
    if (const unsigned char refused = CardCommandGate(*this)) return refused;
    ReaderFrame frame(kSecondGenerationProtocol, kCmdReadSector);
    frame.Add(keyType).Add(sector).Add(key, kKeySize);
    return DeliverData(Exchange(*this, frame, requestIndex), data, dataLength);
}
