// B_WriteSectorKeyContent: a selector and two keys, first generation; the
// module gives them their meaning.

#include "cardreader/CardGates.h"
#include "cardreader/Commands.h"

using namespace fpcard::detail;

unsigned char CUSB::B_WriteSectorKeyContent(unsigned char selector, unsigned char* firstKey, unsigned char* secondKey) {
    if (const unsigned char refused = FirstGenerationGate(*this)) return refused;
    ReaderFrame frame(kFirstGenerationProtocol, kCmdLegacyKeyRecord);
    frame.Add(selector).Add(firstKey, kKeySize).Add(secondKey, kKeySize);
    return Accepted(Exchange(*this, frame, kLegacyCommandIndex), Layout::Envelope, Refusals::NakOrLegacy) ? 1 : 0;
}
