// B_ReadSerialTestMICStart: opens the module's MIC test.

#include "cardreader/Commands.h"
#include "cardreader/MicTestExchange.h"

unsigned char CUSB::B_ReadSerialTestMICStart() {
    return fpcard::detail::MicTestExchange(*this, fpcard::detail::kLegacyMicStartIndex);
}
