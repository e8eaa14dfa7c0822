#pragma once

// The emulated contactless card: a MIFARE Classic 1K or 4K card with real
// memory, keys and access rules, the ISO/IEC 14443-3 type A state machine,
// and an ISO/IEC 14443-4 layer (RATS, PPS, I-blocks carrying ISO 7816-4
// commands, S(DESELECT)).
//
// Memory layout, 16 bytes a block in block order:
//   1K: 16 sectors of 4 blocks; 4K: 32 sectors of 4 blocks, then 8 sectors
//   of 16 blocks from block 128. The last block of a sector is its trailer:
//   key A (6), access bytes (3), user byte (1), key B (6); Memory() holds
//   the real keys.
//   Block 0: UID (4), BCC (XOR of the UID), SAK, ATQA (low byte first), 8
//   manufacturer bytes. It is read-only.
// A fresh card has the transport configuration: every key FF FF FF FF FF FF,
// access bytes FF 07 80 69, data blocks zero. The UID follows from the seed.
//
// The card answers RATS (its SAK carries the 0x20 bit: 0x28 for 1K, 0x38
// for 4K) unless SetIso14443_4(false) makes it a plain card (0x08, 0x18).

#include <fpcard/emulator/ModuleConfig.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace fpcard::emulator {

// ISO/IEC 14443-3 states, and Protocol once RATS has opened block transport.
enum class TypeAState { PowerOff, Idle, Ready, Active, Halt, Protocol };

enum class KeyType { A, B };

using CardBlock = std::array<std::uint8_t, 16>;
using CardKey = std::array<std::uint8_t, 6>;

// The access condition C1C2C3 (C1 the high bit) of each of a sector's four
// groups: data groups 0, 1, 2 and the trailer 3.
using AccessConditions = std::array<std::uint8_t, 4>;

// Access bytes 6, 7 and 8 of a trailer from the four conditions, with the
// inverted copies; and back (nullopt when the copies disagree).
std::array<std::uint8_t, 3> EncodeAccessBytes(const AccessConditions& conditions);
std::optional<AccessConditions> DecodeAccessBytes(const std::uint8_t* bytes);

// The application the card's ISO 7816-4 layer selects by name.
constexpr std::array<std::uint8_t, 7> kCardApplicationId{0xF0, 0x46, 0x50, 0x43, 0x41, 0x52, 0x44};

class MifareClassicCard {
public:
    MifareClassicCard(CardKind kind, std::uint32_t seed);

    // --- What the card is ------------------------------------------------------
    CardKind Kind() const { return kind_; }
    std::size_t BlockCount() const { return kind_ == CardKind::Classic4K ? 256 : 64; }
    std::size_t SectorCount() const { return kind_ == CardKind::Classic4K ? 40 : 16; }
    std::size_t FirstBlockOf(std::size_t sector) const { return sector < 32 ? 4 * sector : 128 + 16 * (sector - 32); }
    std::size_t BlocksIn(std::size_t sector) const { return sector < 32 ? 4 : 16; }
    std::size_t SectorOf(std::size_t block) const { return block < 128 ? block / 4 : 32 + (block - 128) / 16; }
    bool IsTrailer(std::size_t block) const;
    // The card's true content, BlockCount() x 16 bytes (for loading and saving).
    std::vector<std::uint8_t>& Memory() { return memory_; }
    std::array<std::uint8_t, 4> Uid() const { return uid_; }
    std::uint8_t Sak() const;
    std::array<std::uint8_t, 2> Atqa() const;  // as sent on the air, low byte first
    void SetIso14443_4(bool supported) { iso14443_4_ = supported; }

    // --- ISO/IEC 14443-3 -----------------------------------------------------------
    TypeAState State() const { return state_; }
    void FieldChanged(bool on);
    // REQA (wakeUp false) or WUPA: the ATQA, or nullopt when the card stays silent.
    std::optional<std::array<std::uint8_t, 2>> Request(bool wakeUp);
    // Anticollision and SELECT of a READY card: UID and SAK.
    std::optional<std::vector<std::uint8_t>> Select();
    bool Halt();
    // What a reader does before a memory command: a card in the field that
    // is not ACTIVE yet is woken (WUPA) and selected.
    bool Activate();

    // --- ISO/IEC 14443-4 -----------------------------------------------------------
    // RATS parameter byte (FSDI << 4 | CID): the ATS.
    std::optional<std::vector<std::uint8_t>> Rats(std::uint8_t parameter);
    // PPSS, PPS0, PPS1: the PPSS echoed.
    std::optional<std::uint8_t> Pps(std::uint8_t ppss, std::uint8_t pps0, std::uint8_t pps1);
    // One block as the reader sends it (PCB, CID, INF): the card's answering
    // block (PCB, CID when flagged, INF), or nullopt when it stays silent.
    std::optional<std::vector<std::uint8_t>> Block(std::uint8_t pcb, std::uint8_t cid, const std::uint8_t* inf,
                                                   std::size_t infLength);

    // --- MIFARE Classic memory -------------------------------------------------------
    // Each command needs an ACTIVE card whose sector was authenticated; a
    // refused command changes nothing. A failed authentication halts the card.
    bool Authenticate(std::size_t sector, KeyType type, const CardKey& key);
    // A trailer reads back with key A as zeros, and access bytes and key B
    // only where the access rules let them be read.
    std::optional<CardBlock> ReadBlock(std::size_t block) const;
    // A trailer block is written as WriteTrailer writes it.
    bool WriteBlock(std::size_t block, const CardBlock& data);
    // New key A (0..5), access bytes (6..9) and key B (10..15): each part
    // that changes must be writable with the authenticated key, and the new
    // access bytes must be consistent.
    bool WriteTrailer(std::size_t sector, const CardBlock& trailer);
    // Value blocks: value, ~value, value (little-endian signed 32-bit), then
    // address, ~address, address, ~address.
    bool FormatValue(std::size_t block, std::int32_t value);
    std::optional<std::int32_t> ReadValue(std::size_t block) const;
    // Increment or decrement by `amount` and transfer the result back to the block.
    bool ChangeValue(std::size_t block, std::int32_t amount, bool increment);

private:
    struct Session {
        bool valid = false;
        std::size_t sector = 0;
        KeyType type = KeyType::A;
    };

    std::uint8_t* BlockBytes(std::size_t block) { return memory_.data() + 16 * block; }
    const std::uint8_t* BlockBytes(std::size_t block) const { return memory_.data() + 16 * block; }
    std::uint8_t* TrailerOf(std::size_t sector) { return BlockBytes(FirstBlockOf(sector) + BlocksIn(sector) - 1); }
    const std::uint8_t* TrailerOf(std::size_t sector) const {
        return BlockBytes(FirstBlockOf(sector) + BlocksIn(sector) - 1);
    }
    // The access condition of a block's group, or nullopt when the sector's
    // access bytes are inconsistent.
    std::optional<std::uint8_t> ConditionOf(std::size_t block) const;
    bool Authenticated(std::size_t block) const;
    void ResetLayer4();
    std::vector<std::uint8_t> RunApdu(const std::uint8_t* apdu, std::size_t size);

    CardKind kind_;
    std::uint32_t seed_;
    std::array<std::uint8_t, 4> uid_{};
    std::vector<std::uint8_t> memory_;
    bool iso14443_4_ = true;
    TypeAState state_ = TypeAState::PowerOff;
    Session session_;
    // ISO/IEC 14443-4
    std::uint8_t cid_ = 0;
    bool ppsAllowed_ = false;
    std::vector<std::uint8_t> chain_;
    std::vector<std::uint8_t> lastAnswer_;
    bool applicationSelected_ = false;
    std::uint32_t challengeCounter_ = 0;
};

}  // namespace fpcard::emulator
