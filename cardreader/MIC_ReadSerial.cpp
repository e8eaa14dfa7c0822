// MIC_ReadSerial: the serial-number frame as a trigger for the module, on
// modules of every protocol level; the reply is not evaluated and nothing
// reaches the caller.

#include "cardreader/CardGates.h"
#include "cardreader/Commands.h"

using namespace fpcard::detail;

unsigned char CUSB::MIC_ReadSerial(unsigned char*, unsigned short*, unsigned short requestIndex) {
    if (const unsigned char refused = CheckGates(*this, kReaderControlTypes, LevelRule::Any)) return refused;
    SendIdentification(*this, kCmdReadSerial, requestIndex);
    return 1;
}
