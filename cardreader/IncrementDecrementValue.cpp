// IncrementValue and DecrementValue: change a value block by an amount.
// The operation byte is the card's own code for the change; the block
// address is sent a second time as the block that receives the result.

#include "cardreader/Commands.h"

using namespace fpcard::detail;

namespace {

constexpr unsigned char kDecrement = 0xC0;
constexpr unsigned char kIncrement = 0xC1;

unsigned char ChangeValue(CUSB& device, unsigned char operation, unsigned char keyType, unsigned char sector,
                          unsigned char block, const unsigned char* key, const unsigned char* value,
                          unsigned short requestIndex) {
    const unsigned char payload[] = {operation, value[0], value[1], value[2], value[3], BlockAddress(sector, block)};
    return WriteBlockCommand(device, kCmdChangeValue, keyType, sector, block, key, payload, sizeof payload,
                             requestIndex);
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
