// Value blocks of the emulated card: the value, its inverse and a copy,
// then the block address, its inverse, a copy and the inverse again.

#include <fpcard/emulator/Card.h>

#include "ByteOrder.h"
#include "MifareAccess.h"

#include <limits>

namespace fpcard::emulator {

namespace {

CardBlock ValueBlock(std::int32_t value, std::uint8_t address) {
    CardBlock block{};
    const auto raw = static_cast<std::uint32_t>(value);
    PutLe32(block.data(), raw);
    PutLe32(block.data() + 4, ~raw);
    PutLe32(block.data() + 8, raw);
    block[12] = address;
    block[13] = static_cast<std::uint8_t>(~address);
    block[14] = address;
    block[15] = static_cast<std::uint8_t>(~address);
    return block;
}

// The value of a block in value format.
std::optional<std::int32_t> ValueOf(const std::uint8_t* bytes) {
    const std::uint32_t raw = Le32(bytes);
    const bool consistent = Le32(bytes + 4) == ~raw && Le32(bytes + 8) == raw && bytes[12] == bytes[14] &&
                            bytes[13] == static_cast<std::uint8_t>(~bytes[12]) && bytes[15] == bytes[13];
    if (!consistent) return std::nullopt;
    return static_cast<std::int32_t>(raw);
}

}  // namespace

bool MifareClassicCard::FormatValue(std::size_t block, std::int32_t value) {
    if (!Authenticated(block) || block == 0 || IsTrailer(block)) return false;
    const auto condition = ConditionOf(block);
    if (!condition || !Allows(DataRightsFor(*condition).write, session_.type)) return false;
    const CardBlock formatted = ValueBlock(value, static_cast<std::uint8_t>(block));
    std::copy(formatted.begin(), formatted.end(), BlockBytes(block));
    return true;
}

std::optional<std::int32_t> MifareClassicCard::ReadValue(std::size_t block) const {
    if (!Authenticated(block) || IsTrailer(block)) return std::nullopt;
    const auto condition = ConditionOf(block);
    if (!condition || !Allows(DataRightsFor(*condition).read, session_.type)) return std::nullopt;
    return ValueOf(BlockBytes(block));
}

bool MifareClassicCard::ChangeValue(std::size_t block, std::int32_t amount, bool increment) {
    if (!Authenticated(block) || block == 0 || IsTrailer(block)) return false;
    const auto condition = ConditionOf(block);
    if (!condition) return false;
    const DataRights rights = DataRightsFor(*condition);
    if (!Allows(increment ? rights.increment : rights.decrement, session_.type)) return false;
    const auto value = ValueOf(BlockBytes(block));
    if (!value) return false;
    const std::int64_t result = increment ? std::int64_t{*value} + amount : std::int64_t{*value} - amount;
    if (result < std::numeric_limits<std::int32_t>::min() || result > std::numeric_limits<std::int32_t>::max())
        return false;
    const CardBlock changed = ValueBlock(static_cast<std::int32_t>(result), BlockBytes(block)[12]);
    std::copy(changed.begin(), changed.end(), BlockBytes(block));
    return true;
}

}  // namespace fpcard::emulator
