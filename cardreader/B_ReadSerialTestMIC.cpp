// B_ReadSerialTestMICStart, B_ReadSerialTestMICEnd: the serial-number frame
// with the request indexes that open and close the module's MIC test; the
// reply is not examined.

#include "cardreader/CardGates.h"
#include "cardreader/Commands.h"

using namespace fpcard::detail;

namespace {

unsigned char MicTestExchange(CUSB& device, unsigned short requestIndex) {
    if (const unsigned char refused = FirstGenerationGate(device)) return refused;
    return TransportResult(SendLegacyPlainCommand(device, kCmdReadSerial, requestIndex));
}

}  // namespace

unsigned char CUSB::B_ReadSerialTestMICStart() { return MicTestExchange(*this, kLegacyMicStartIndex); }

unsigned char CUSB::B_ReadSerialTestMICEnd() { return MicTestExchange(*this, kLegacyMicEndIndex); }
