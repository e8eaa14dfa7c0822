// B_ReadSerialTestMICEnd: closes the module's MIC test.

#include "cardreader/Commands.h"
#include "cardreader/MicTestExchange.h"

unsigned char CUSB::B_ReadSerialTestMICEnd() {
    return fpcard::detail::MicTestExchange(*this, fpcard::detail::kLegacyMicEndIndex);
}
