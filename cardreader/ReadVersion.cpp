// ReadVersion: the reader's version bytes, on modules of every protocol level.

#include "cardreader/CardGates.h"
#include "cardreader/Commands.h"

using namespace fpcard::detail;

unsigned char CUSB::ReadVersion(unsigned char* version, unsigned short* dataLength, unsigned short requestIndex) {
    if (const unsigned char refused = CheckGates(*this, kReaderControlTypes, LevelRule::Any)) return refused;
    return DeliverData(SendIdentification(*this, kCmdReadVersion, requestIndex), version, dataLength);
}
