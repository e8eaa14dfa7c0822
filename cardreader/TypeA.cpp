// ReqA, WupA, Select, HaltA, TypeA_ActiveState: the ISO/IEC 14443-3 type A
// commands, each a frame without parameters. The module runs the radio
// exchange (anticollision included) and passes the card's answer on.

#include "cardreader/CardGates.h"
#include "cardreader/Commands.h"

using namespace fpcard::detail;

namespace {

unsigned char DataCommand(CUSB& device, unsigned char command, unsigned char* data, unsigned short* dataLength,
                          unsigned short requestIndex) {
    if (const unsigned char refused = CardCommandGate(device)) return refused;
    return DeliverData(SendPlainCommand(device, command, requestIndex), data, dataLength);
}

}  // namespace

unsigned char CUSB::ReqA(unsigned char* data, unsigned short* dataLength, unsigned short requestIndex) {
    return DataCommand(*this, kCmdReqA, data, dataLength, requestIndex);
}

unsigned char CUSB::WupA(unsigned char* data, unsigned short* dataLength, unsigned short requestIndex) {
    return DataCommand(*this, kCmdWupA, data, dataLength, requestIndex);
}

unsigned char CUSB::Select(unsigned char* data, unsigned short* dataLength, unsigned short requestIndex) {
    return DataCommand(*this, kCmdSelect, data, dataLength, requestIndex);
}

unsigned char CUSB::TypeA_ActiveState(unsigned char* data, unsigned short* dataLength, unsigned short requestIndex) {
    return DataCommand(*this, kCmdTypeAState, data, dataLength, requestIndex);
}

unsigned char CUSB::HaltA(unsigned short requestIndex) {
    if (const unsigned char refused = CardCommandGate(*this)) return refused;
    // A halted card answers nothing: the module's status is not examined.
    return TransportResult(SendPlainCommand(*this, kCmdHaltA, requestIndex));
}
