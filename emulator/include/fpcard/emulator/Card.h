#pragma once

// The emulated contactless card: a MIFARE Classic 1K or 4K card with real
// memory, keys and access rules, or an ISO/IEC 14443-4 card without it;
// the ISO/IEC 14443-3 type A state machine, and, on the kinds that speak
// it, an ISO/IEC 14443-4 layer (RATS, PPS, I-blocks carrying ISO 7816-4
// commands, chained both ways, S(WTX), S(DESELECT)).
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
// The SAK follows the kind (see CardKind): 0x08 / 0x18 for the plain
// cards, 0x28 / 0x38 for the ones that also answer RATS, 0x20 for the
// ISO/IEC 14443-4 card; block 0 holds the same SAK and ATQA that SELECT
// and REQA answer.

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
    bool HasClassicMemory() const { return kind_ != CardKind::Iso14443_4; }
    bool FourK() const { return kind_ == CardKind::Classic4K || kind_ == CardKind::Classic4KIso14443_4; }
    bool SpeaksIso14443_4() const { return iso14443_4_; }
    // 0 blocks and sectors on the ISO/IEC 14443-4 card.
    std::size_t BlockCount() const { return HasClassicMemory() ? (FourK() ? 256 : 64) : 0; }
    std::size_t SectorCount() const { return HasClassicMemory() ? (FourK() ? 40 : 16) : 0; }
    std::size_t FirstBlockOf(std::size_t sector) const { return sector < 32 ? 4 * sector : 128 + 16 * (sector - 32); }
    std::size_t BlocksIn(std::size_t sector) const { return sector < 32 ? 4 : 16; }
    std::size_t SectorOf(std::size_t block) const { return block < 128 ? block / 4 : 32 + (block - 128) / 16; }
    bool IsTrailer(std::size_t block) const;
    // The card's true content, BlockCount() x 16 bytes (for tests and saving).
    std::vector<std::uint8_t>& Memory() { return memory_; }
    const std::vector<std::uint8_t>& Memory() const { return memory_; }
    // Replaces the whole content (BlockCount() x 16 bytes, else false); the
    // card takes its UID from the new block 0, and block 0's SAK and ATQA
    // bytes are set to what the card answers.
    bool LoadMemory(const std::vector<std::uint8_t>& content);
    std::array<std::uint8_t, 4> Uid() const { return uid_; }
    std::uint8_t Sak() const;
    std::array<std::uint8_t, 2> Atqa() const;  // as sent on the air, low byte first
    // Makes a MIFARE Classic card answer RATS or not (block 0 follows).
    void SetIso14443_4(bool supported);

    // --- Test knobs of the ISO/IEC 14443-4 layer --------------------------------------
    // The card's frame size index in its ATS (FSCI, 0..8: 16..256 bytes).
    void SetFrameSizeIndex(std::uint8_t fsci) { fsci_ = fsci; }
    // The card sends its answers in chained I-blocks of at most this many
    // INF bytes (0: as large as the reader's frame allows).
    void SetAnswerChunk(std::size_t bytes) { answerChunk_ = bytes; }
    // Before answering each APDU the card asks for this many waiting-time
    // extensions, S(WTX) with the multiplier `wtxm`.
    void SetWaitingTimeExtensions(int count, std::uint8_t wtxm = 1) {
        wtxPerApdu_ = count;
        wtxm_ = wtxm;
    }

    // --- ISO/IEC 14443-3 -----------------------------------------------------------
    TypeAState State() const { return state_; }
    void FieldChanged(bool on);
    // REQA (wakeUp false) or WUPA: the ATQA, or nullopt when the card stays
    // silent. A READY or ACTIVE card stays silent and falls back to IDLE (to
    // HALT when WUPA woke it from there), losing its authentication; a card
    // in block transport (Protocol) stays silent and keeps its session.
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
    void WriteManufacturerBytes();
    void ResetLayer4();
    // A READY or ACTIVE card that receives a frame it does not take goes
    // back to IDLE, or to HALT when WUPA woke it from there.
    void FallBack();
    std::vector<std::uint8_t> RunApdu(const std::uint8_t* apdu, std::size_t size);
    // The next I-block of the pending answer, with the header for `pcb`.
    std::vector<std::uint8_t> NextAnswerBlock(std::uint8_t pcb);
    std::vector<std::uint8_t> WaitingTimeRequest(std::uint8_t pcb) const;

    CardKind kind_;
    std::uint32_t seed_;
    std::array<std::uint8_t, 4> uid_{};
    std::vector<std::uint8_t> memory_;
    bool iso14443_4_ = false;
    TypeAState state_ = TypeAState::PowerOff;
    bool wokenFromHalt_ = false;           // READY or ACTIVE after WUPA woke it from HALT
    Session session_;
    // ISO/IEC 14443-4
    std::uint8_t cid_ = 0;
    std::uint8_t fsdi_ = 8;
    std::uint8_t fsci_ = 8;
    bool ppsAllowed_ = false;
    std::uint8_t blockNumber_ = 1;         // the card's block number
    std::vector<std::uint8_t> chain_;      // a chained APDU as received so far
    std::vector<std::uint8_t> pending_;    // the part of the answer not sent yet
    std::vector<std::uint8_t> lastAnswer_; // the block sent last, for a retransmission
    std::size_t answerChunk_ = 0;
    int wtxPerApdu_ = 0;
    int wtxLeft_ = 0;                      // S(WTX) still to ask before the pending answer
    std::uint8_t wtxm_ = 1;
    bool applicationSelected_ = false;
    std::uint32_t challengeCounter_ = 0;
};

}  // namespace fpcard::emulator
