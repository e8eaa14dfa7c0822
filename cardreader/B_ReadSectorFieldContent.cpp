// B_ReadSectorFieldContent: a range of sectors with one frame, first
// generation. The reply's bytes 1 and 2 carry the data count, high byte
// first. The count comes from the module: it is believed only up to 48
// bytes per sector of the range asked for, which is what the caller's
// buffer holds.

#include "cardreader/CardGates.h"
#include "cardreader/Commands.h"

using namespace fpcard::detail;

unsigned char CUSB::B_ReadSectorFieldContent(unsigned char keyType, unsigned char firstSector,
                                             unsigned char lastSector, unsigned char* key, unsigned char* data,
                                             unsigned short* dataLength) {
    if (const unsigned char refused = FirstGenerationGate(*this)) return refused;
    if (lastSector < firstSector) return 0;

    ReaderFrame frame(kFirstGenerationProtocol, kCmdReadSectorField);
    frame.Add(keyType).Add(firstSector).Add(key, kKeySize).Add(lastSector);
    const Reply reply = Exchange(*this, frame, kLegacyCommandIndex);
    if (!Accepted(reply, Layout::Envelope, Refusals::NakOrLegacy)) {
        *dataLength = 0;
        return 0;
    }
    // A count beyond what the reply holds, or beyond the sectors asked for,
    // fails the call: nothing is copied.
    const unsigned int count = static_cast<unsigned int>(reply.bytes[1] << 8 | reply.bytes[2]);
    const unsigned int rangeLimit = (lastSector - firstSector + 1u) * kSectorDataSize;
    return CopyData(reply, count, rangeLimit, data, dataLength);
}
