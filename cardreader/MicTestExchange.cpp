#include "cardreader/MicTestExchange.h"

#include "cardreader/CardGates.h"
#include "cardreader/Commands.h"

namespace fpcard::detail {

unsigned char MicTestExchange(CUSB& device, unsigned short requestIndex) {
    if (const unsigned char refused = FirstGenerationGate(device)) return refused;
    return TransportResult(SendLegacyPlainCommand(device, kCmdReadSerial, requestIndex));
}

}  // namespace fpcard::detail
