// The emulated card's memory: its layout, authentication and the block and
// trailer commands under the sector access rules.

#include <fpcard/emulator/Card.h>

#include "MifareAccess.h"

#include <algorithm>
#include <cstring>

namespace fpcard::emulator {

namespace {

constexpr std::uint8_t kCascadeTag = 0x88;
// The first three bytes hold the access conditions and the fourth is the user byte. In this
// setting key A can read key B, so Authenticate refuses key B on a new card.
constexpr std::array<std::uint8_t, 4> kTransportAccess{0xFF, 0x07, 0x80, 0x69};
constexpr std::uint8_t kSakIso14443_4 = 0x20;

// Spreads a seed over all 32 bits with no state, so one seed gives the same card on every run. The
// addition keeps seed 0 from mixing to 0.
std::uint32_t Mix(std::uint32_t x) {
    x += 0x9E3779B9u;
    x = (x ^ (x >> 16)) * 0x85EBCA6Bu;
    x = (x ^ (x >> 13)) * 0xC2B2AE35u;
    return x ^ (x >> 16);
}

}  // namespace

// CardKind::None becomes a 1K card. The ISO flag is derived from kind_, not from the argument, so
// kind_ has to be declared ahead of iso14443_4_ in the class.
MifareClassicCard::MifareClassicCard(CardKind kind, std::uint32_t seed)
    : kind_(kind == CardKind::None ? CardKind::Classic1K : kind),
      seed_(seed),
      memory_(BlockCount() * 16, 0),
      iso14443_4_(kind_ == CardKind::Classic1KIso14443_4 || kind_ == CardKind::Classic4KIso14443_4 ||
                  kind_ == CardKind::Iso14443_4) {
    const std::uint32_t bits = Mix(seed);
    for (int i = 0; i < 4; ++i) uid_[i] = static_cast<std::uint8_t>(bits >> (8 * i));
    // A single-size UID never starts with the cascade tag.
    if (uid_[0] == kCascadeTag) uid_[0] ^= 0x01;
    // A card without classic memory gets a UID only: it has no block 0 or trailers to fill.
    if (!HasClassicMemory()) return;

    std::uint8_t* block0 = BlockBytes(0);
    std::copy(uid_.begin(), uid_.end(), block0);
    // Check byte over the UID: 11 22 33 44 gives 0x44, because 0x11 ^ 0x22 ^ 0x33 is 0.
    block0[4] = static_cast<std::uint8_t>(uid_[0] ^ uid_[1] ^ uid_[2] ^ uid_[3]);
    WriteManufacturerBytes();
    const std::uint32_t maker = Mix(seed ^ 0xA5A5A5A5u);
    // One nibble of the hash goes into each byte, so byte i lies between 0x60 + i and 0x6F + i, at
    // most 0x76, and can't overflow.
    for (int i = 0; i < 8; ++i) block0[8 + i] = static_cast<std::uint8_t>(0x60 + i + ((maker >> (4 * i)) & 0x0F));

    // Both keys of every sector start as six 0xFF bytes, so a new card opens with the default key
    // A.
    for (std::size_t sector = 0; sector < SectorCount(); ++sector) {
        std::uint8_t* trailer = TrailerOf(sector);
        std::fill(trailer + kKeyAOffset, trailer + kKeyAOffset + kKeySize, 0xFF);
        std::copy(kTransportAccess.begin(), kTransportAccess.end(), trailer + kAccessOffset);
        std::fill(trailer + kKeyBOffset, trailer + kKeyBOffset + kKeySize, 0xFF);
    }
}

// Keeps bytes 5 to 7 of block 0 in step with Sak() and Atqa(); call it after anything that changes
// the kind or replaces the memory. A plain 1K card gets 08 04 00, a 4K card with ISO/IEC 14443-4
// gets 38 02 00.
void MifareClassicCard::WriteManufacturerBytes() {
    if (!HasClassicMemory()) return;
    std::uint8_t* block0 = BlockBytes(0);
    block0[5] = Sak();
    block0[6] = Atqa()[0];
    block0[7] = Atqa()[1];
}

// The content must have exactly the card's size, else nothing changes. The UID follows the first
// four bytes loaded and the check byte is kept as given, but bytes 5 to 7 are rewritten, so an
// image from another kind of card still announces this one.
bool MifareClassicCard::LoadMemory(const std::vector<std::uint8_t>& content) {
    if (content.size() != memory_.size()) return false;
    memory_ = content;
    if (!HasClassicMemory()) return true;
    std::copy(memory_.begin(), memory_.begin() + 4, uid_.begin());
    WriteManufacturerBytes();
    return true;
}

void MifareClassicCard::SetIso14443_4(bool supported) {
    if (!HasClassicMemory()) return;
    iso14443_4_ = supported;
    // kind_ and the flag describe the same thing and have to move together. The manufacturer bytes
    // come last because Sak() reads the new flag.
    if (FourK()) kind_ = supported ? CardKind::Classic4KIso14443_4 : CardKind::Classic4K;
    else kind_ = supported ? CardKind::Classic1KIso14443_4 : CardKind::Classic1K;
    WriteManufacturerBytes();
}

// The trailer is the last block of its sector: block 7 lies in sector 1, which starts at 4 and has
// 4 blocks, and 4 + 4 - 1 = 7.
bool MifareClassicCard::IsTrailer(std::size_t block) const {
    const std::size_t sector = SectorOf(block);
    return block == FirstBlockOf(sector) + BlocksIn(sector) - 1;
}

std::uint8_t MifareClassicCard::Sak() const {
    if (!HasClassicMemory()) return kSakIso14443_4;
    const std::uint8_t base = FourK() ? 0x18 : 0x08;
    return iso14443_4_ ? static_cast<std::uint8_t>(base | kSakIso14443_4) : base;
}

// Single-size UIDs: 0x0002 for 4K, 0x0004 for 1K and the ISO/IEC 14443-4 card.
std::array<std::uint8_t, 2> MifareClassicCard::Atqa() const {
    return FourK() ? std::array<std::uint8_t, 2>{0x02, 0x00} : std::array<std::uint8_t, 2>{0x04, 0x00};
}

// Gives the access condition in force for a block, read afresh from the trailer so that a trailer
// write counts at once. It is empty when the access bytes fail to decode, and callers then refuse
// the access. The block must be in range.
std::optional<std::uint8_t> MifareClassicCard::ConditionOf(std::size_t block) const {
    const std::size_t sector = SectorOf(block);
    const auto conditions = DecodeAccessBytes(TrailerOf(sector) + kAccessOffset);
    if (!conditions) return std::nullopt;
    const std::size_t within = block - FirstBlockOf(sector);
    // In a 16-block sector the data groups are blocks 0-4, 5-9 and 10-14.
    const std::size_t group = BlocksIn(sector) == 4 ? within : std::min<std::size_t>(within / 5, 3);
    // Group 3 is the trailer. In a 16-block sector block 12 gives 12 / 5 = 2 and block 15 gives 3.
    return (*conditions)[group];
}

bool MifareClassicCard::Authenticate(std::size_t sector, KeyType type, const CardKey& key) {
    // The old session ends before any check, so a failed attempt also costs the access held until
    // then.
    session_ = {};
    if ((state_ != TypeAState::Active && state_ != TypeAState::Protocol) || sector >= SectorCount()) return false;
    const std::uint8_t* trailer = TrailerOf(sector);
    const std::uint8_t* stored = trailer + (type == KeyType::A ? kKeyAOffset : kKeyBOffset);
    bool usable = std::equal(key.begin(), key.end(), stored);
    // Where key B can be read it is data, not a key.
    if (type == KeyType::B) {
        const auto condition = ConditionOf(FirstBlockOf(sector) + BlocksIn(sector) - 1);
        if (condition && TrailerRightsFor(*condition).readKeyB != Who::Never) usable = false;
    }
    if (!usable) {
        // A refused key halts the card, which must be activated again before another try. A bad
        // sector number or a wrong state returns earlier and leaves the state alone.
        state_ = TypeAState::Halt;
        ResetLayer4();
        return false;
    }
    session_ = {true, sector, type};
    return true;
}

// The range test comes first so that SectorOf sees only real blocks. The state is tested too: a
// session left over from before the card was halted gives no access.
bool MifareClassicCard::Authenticated(std::size_t block) const {
    return block < BlockCount() && session_.valid && session_.sector == SectorOf(block) &&
           (state_ == TypeAState::Active || state_ == TypeAState::Protocol);
}

std::optional<CardBlock> MifareClassicCard::ReadBlock(std::size_t block) const {
    if (!Authenticated(block)) return std::nullopt;
    const auto condition = ConditionOf(block);
    if (!condition) return std::nullopt;
    // Starts as zeros, and trailer fields the key may not read stay that way. Reading a trailer
    // therefore succeeds with parts blanked, while a data block without read rights fails
    // outright. Key A is never copied out.
    CardBlock out{};
    const std::uint8_t* bytes = BlockBytes(block);
    if (!IsTrailer(block)) {
        if (!Allows(DataRightsFor(*condition).read, session_.type)) return std::nullopt;
        std::copy(bytes, bytes + 16, out.begin());
        return out;
    }
    const TrailerRights rights = TrailerRightsFor(*condition);
    if (Allows(rights.readAccess, session_.type))
        std::copy(bytes + kAccessOffset, bytes + kUserByteOffset, out.begin() + kAccessOffset);
    out[kUserByteOffset] = bytes[kUserByteOffset];
    if (Allows(rights.readKeyB, session_.type))
        std::copy(bytes + kKeyBOffset, bytes + kKeyBOffset + kKeySize, out.begin() + kKeyBOffset);
    return out;
}

bool MifareClassicCard::WriteBlock(std::size_t block, const CardBlock& data) {
    // Block 0 can't be written by any key; only LoadMemory and the card's own setup change it.
    if (!Authenticated(block) || block == 0) return false;
    if (IsTrailer(block)) return WriteTrailer(SectorOf(block), data);
    const auto condition = ConditionOf(block);
    if (!condition || !Allows(DataRightsFor(*condition).write, session_.type)) return false;
    std::copy(data.begin(), data.end(), BlockBytes(block));
    return true;
}

bool MifareClassicCard::WriteTrailer(std::size_t sector, const CardBlock& trailer) {
    if (sector >= SectorCount()) return false;
    const std::size_t block = FirstBlockOf(sector) + BlocksIn(sector) - 1;
    if (!Authenticated(block)) return false;
    const auto condition = ConditionOf(block);
    // A trailer whose access bytes contradict themselves would lock the
    // sector for ever: it is never written.
    if (!condition || !DecodeAccessBytes(trailer.data() + kAccessOffset)) return false;
    // The rights come from the trailer now on the card, not from the one being written.
    const TrailerRights rights = TrailerRightsFor(*condition);
    std::uint8_t* current = BlockBytes(block);
    // A field needs its write right only if it differs. Writing back a trailer as ReadBlock
    // returned it counts as changing key A, unless that key is all zeros, since the read blanks
    // it.
    auto changes = [&](std::size_t offset, std::size_t size) {
        return !std::equal(trailer.begin() + offset, trailer.begin() + offset + size, current + offset);
    };
    if (changes(kKeyAOffset, kKeySize) && !Allows(rights.writeKeyA, session_.type)) return false;
    // The four bytes include the user byte, so changing that byte alone also needs the right to
    // write the access bytes.
    if (changes(kAccessOffset, 4) && !Allows(rights.writeAccess, session_.type)) return false;
    if (changes(kKeyBOffset, kKeySize) && !Allows(rights.writeKeyB, session_.type)) return false;
    // Reached only when every changed field is allowed: the trailer is written whole or not at
    // all.
    std::copy(trailer.begin(), trailer.end(), current);
    return true;
}

}  // namespace fpcard::emulator
