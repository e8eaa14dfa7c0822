// The steps the emulated reader's card commands share: the field, the
// card's activation and authentication, the block mapping, sector data.

#include <fpcard/emulator/Reader.h>

#include <algorithm>

namespace fpcard::emulator {

namespace {
constexpr std::size_t kKeySize = 6;
constexpr std::size_t kSectorDataBlocks = 3;
constexpr std::size_t kSectorDataSize = 48;
}  // namespace

void ReaderModel::SwitchField(bool on) {
    if (on == fieldOn_) return;
    fieldOn_ = on;
    if (card_) card_->FieldChanged(on);
}

std::uint8_t ReaderModel::StateCode() const {
    if (!card_) return 0;
    switch (card_->State()) {
    case TypeAState::PowerOff: return 0;
    case TypeAState::Idle: return 1;
    case TypeAState::Ready: return 2;
    case TypeAState::Active: return 3;
    case TypeAState::Halt: return 4;
    case TypeAState::Protocol: return 5;
    }
    return 0;
}

std::optional<ReaderModel::Bytes> ReaderModel::Serial() {
    if (!card_) return std::nullopt;
    SwitchField(true);
    if (!card_->Activate()) return std::nullopt;
    const auto uid = card_->Uid();
    return Bytes(uid.begin(), uid.end());
}

std::optional<std::size_t> ReaderModel::BlockFor(std::size_t sector, std::uint8_t address) const {
    if (!card_ || sector >= card_->SectorCount()) return std::nullopt;
    const std::size_t within = static_cast<std::uint8_t>(address - 4 * sector);
    if (within >= card_->BlocksIn(sector)) return std::nullopt;
    return card_->FirstBlockOf(sector) + within;
}

MifareClassicCard* ReaderModel::Authenticated(std::uint8_t keyType, std::size_t sector, const std::uint8_t* key) {
    if (!card_ || (keyType != kKeyTypeA && keyType != kKeyTypeB) || sector >= card_->SectorCount()) return nullptr;
    SwitchField(true);
    if (!card_->Activate()) return nullptr;
    CardKey cardKey{};
    std::copy(key, key + kKeySize, cardKey.begin());
    return card_->Authenticate(sector, keyType == kKeyTypeA ? KeyType::A : KeyType::B, cardKey) ? card_.get()
                                                                                                : nullptr;
}

std::optional<ReaderModel::Bytes> ReaderModel::ReadSectorData(std::uint8_t keyType, std::size_t sector,
                                                              const std::uint8_t* key) {
    MifareClassicCard* card = Authenticated(keyType, sector, key);
    if (!card) return std::nullopt;
    Bytes data;
    for (std::size_t i = 0; i < kSectorDataBlocks; ++i) {
        const auto block = card->ReadBlock(card->FirstBlockOf(sector) + i);
        if (!block) return std::nullopt;
        data.insert(data.end(), block->begin(), block->end());
    }
    return data;
}

bool ReaderModel::WriteSectorData(std::uint8_t keyType, std::size_t sector, const std::uint8_t* key,
                                  const std::uint8_t* data) {
    MifareClassicCard* card = Authenticated(keyType, sector, key);
    if (!card) return false;
    // All three blocks or none.
    const std::vector<std::uint8_t> before = card->Memory();
    for (std::size_t i = 0; i < kSectorDataBlocks; ++i) {
        CardBlock block{};
        std::copy(data + 16 * i, data + 16 * (i + 1), block.begin());
        if (!card->WriteBlock(card->FirstBlockOf(sector) + i, block)) {
            card->Memory() = before;
            return false;
        }
    }
    return true;
}

std::optional<ReaderModel::Bytes> ReaderModel::ReadSectorRange(std::uint8_t keyType, std::size_t first,
                                                               std::size_t last, const std::uint8_t* key,
                                                               std::size_t mostSectors) {
    if (last < first || last - first + 1 > mostSectors) return std::nullopt;
    Bytes data;
    data.reserve((last - first + 1) * kSectorDataSize);
    for (std::size_t sector = first; sector <= last; ++sector) {
        auto sectorData = ReadSectorData(keyType, sector, key);
        if (!sectorData) return std::nullopt;
        data.insert(data.end(), sectorData->begin(), sectorData->end());
    }
    return data;
}

}  // namespace fpcard::emulator
