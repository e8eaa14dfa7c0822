// ReadSerial: the serial number of the card in the field, on modules of
// every protocol level.

#include "cardreader/CardGates.h"
#include "cardreader/Commands.h"

using namespace fpcard::detail;

unsigned char CUSB::ReadSerial(unsigned char* serial, unsigned short* dataLength, unsigned short requestIndex) {
    if (const unsigned char refused = CheckGates(*this, kReaderControlTypes, LevelRule::Any)) return refused;
    const unsigned char result = DeliverData(SendIdentification(*this, kCmdReadSerial, requestIndex), serial, dataLength);
    // A second-generation reader leaves its field on after the read: switch
    // it off, whatever the read found.
    if (protocolLevel >= 2) RfPowerOff(0);
    return result;
}
