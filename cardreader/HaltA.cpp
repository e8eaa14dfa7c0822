// HaltA: HLTA, which sends the selected card to HALT. A halted card answers
// nothing, so the module's status is not examined.

#include "cardreader/CardGates.h"
#include "cardreader/Commands.h"

unsigned char CUSB::HaltA(unsigned short requestIndex) {
    using namespace fpcard::detail;
    if (const unsigned char refused = CardCommandGate(*this)) return refused;
    return TransportResult(SendPlainCommand(*this, kCmdHaltA, requestIndex));
}
