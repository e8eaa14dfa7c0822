// B_ReadSerial: the 4-byte serial number of the card, first generation.

#include "cardreader/CardGates.h"
#include "cardreader/Commands.h"

using namespace fpcard::detail;

namespace {
constexpr unsigned int kSerialSize = 4;
}  // namespace

unsigned char CUSB::B_ReadSerial(unsigned char* serial, unsigned short* serialLength) {
    if (const unsigned char refused = FirstGenerationGate(*this)) return refused;
    const Reply reply = SendLegacyPlainCommand(*this, kCmdReadSerial, kLegacySerialIndex);
    if (!Accepted(reply, Layout::Envelope)) {
        *serialLength = 0;
        return 0;
    }
    // The four bytes behind the status byte, when the reply holds them.
    return CopyData(reply, kSerialSize, kSerialSize, serial, serialLength);
}
