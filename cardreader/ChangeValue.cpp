// IncrementValue and DecrementValue: change a value block by an amount.
// The operation byte is the card's own code for the change; the block
// address is sent a second time as the block that receives the result.

#include "cardreader/CardGates.h"
#include "cardreader/Commands.h"

using namespace fpcard::detail;

namespace {

constexpr unsigned char kDecrement = 0xC0;
constexpr unsigned char kIncrement = 0xC1;

unsigned char ChangeValue(CUSB& device, unsigned char operation, unsigned char keyType, unsigned char sector,
                          unsigned char block, const unsigned char* key, const unsigned char* value,
                          unsigned short requestIndex) {
    if (const unsigned char refused = CardCommandGate(device)) return refused;
    const unsigned char address = BlockAddress(sector, block);
    ReaderFrame frame = BlockCommand(kCmdChangeValue, keyType, sector, address, key);
    frame.Add(operation).Add(value, kValueSize).Add(address);
    return StatusResult(Exchange(device, frame, requestIndex));
}

}  // namespace

unsigned char CUSB::IncrementValue(unsigned char keyType, unsigned char sector, unsigned char block,
                                   unsigned char* key, unsigned char* value, unsigned short requestIndex) {
    return ChangeValue(*this, kIncrement, keyType, sector, block, key, value, requestIndex);
}

unsigned char CUSB::DecrementValue(unsigned char keyType, unsigned char sector, unsigned char block,
                                   unsigned char* key, unsigned char* value, unsigned short requestIndex) {
    return ChangeValue(*this, kDecrement, keyType, sector, block, key, value, requestIndex);
}
