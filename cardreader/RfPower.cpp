// RfPowerOn, RfPowerOff: switch the reader's RF field. The reply's status
// is not examined.

#include "cardreader/CardGates.h"
#include "cardreader/Commands.h"

namespace {

unsigned char SwitchField(CUSB& device, unsigned char command, unsigned short requestIndex) {
    using namespace fpcard::detail;
    if (const unsigned char refused = CheckGates(device, kReaderControlTypes, LevelRule::SecondGeneration))
        return refused;
    return TransportResult(SendPlainCommand(device, command, requestIndex));
}

}  // namespace

unsigned char CUSB::RfPowerOn(unsigned short requestIndex) {
    return SwitchField(*this, fpcard::detail::kCmdRfOn, requestIndex);
}

unsigned char CUSB::RfPowerOff(unsigned short requestIndex) {
    return SwitchField(*this, fpcard::detail::kCmdRfOff, requestIndex);
}
