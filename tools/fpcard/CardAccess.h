#pragma once

// What the card commands share: the key options, running a keyed card
// operation with each candidate key in turn, telling a refused command
// from a reader that does not answer, and finding out the card's size.

#include "Cli.h"
#include "Hex.h"
#include "Invocation.h"
#include "MifareLayout.h"

#include <fpcard/CUSB.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace fpcard::tool {

// The MIFARE Classic authentication codes the reader takes as key type.
constexpr unsigned char kKeyTypeA = 0x60;
constexpr unsigned char kKeyTypeB = 0x61;

// `options` followed by --key, --keys and --key-type.
std::vector<OptionSpec> WithKeyOptions(std::vector<OptionSpec> options);

struct KeyChoice {
    unsigned char keyType = kKeyTypeA;
    std::vector<CardKey> keys;  // tried in this order; the transport key when none is given
};

KeyChoice ReadKeyChoice(const Arguments& arguments);

// A block named on the command line: --block B, checked against 0..255.
unsigned ReadBlockNumber(const Arguments& arguments);

class CardSession {
public:
    // Opens and identifies the module; reads the key options.
    explicit CardSession(Invocation& invocation);

    CUSB& Device() { return device_; }
    const KeyChoice& Keys() const { return keys_; }

    // A card operation with one key: returns its status (1, 0, or a gate code).
    using KeyedOperation = std::function<unsigned char(unsigned char keyType, unsigned char* key)>;
    // Tries the keys in order, the one that last worked for `sector` first.
    // Returns the key the card accepted; fails with a line that starts with
    // `what` and says why (gate, refusal, no card, no answer).
    CardKey RunWithKeys(const std::string& what, unsigned sector, const KeyedOperation& operation);
    // For an operation without a key: status 1, or the failure line.
    void Check(unsigned char status, const std::string& what);

    // Reads one 16-byte block with the candidate keys. For a trailer, the
    // key that opened it goes into its slot, since key A never reads back.
    std::array<std::uint8_t, kBlockSize> ReadBlock(unsigned block);
    // The value of a value block (little-endian signed 32-bit).
    std::int32_t ReadValue(unsigned block);
    // Writes a data block, or a sector's trailer through the trailer
    // command (key A 0..5, access bytes 6..9, key B 10..15).
    void WriteBlock(unsigned block, const std::uint8_t* data);
    void WriteTrailer(unsigned sector, const std::uint8_t* trailer);
    // The card's layout: --size when given, else from the card's SAK.
    CardLayout DetectLayout(const Arguments& arguments);

    // After a failed command: the reader's answer to harmless probes tells
    // a refusal from an absent card or a reader that does not answer.
    [[noreturn]] void FailCard(const std::string& what);
    [[noreturn]] void FailGate(unsigned char status);

private:
    KeyChoice keys_;
    CUSB& device_;
    std::vector<std::size_t> keyOfSector_;  // index of the key that last worked, per sector
};

// Fails unless the trailer's access bits are consistent or `force` is set:
// inconsistent ones can lock the sector for good.
void CheckAccessBits(unsigned sector, const std::uint8_t* trailer, bool force, const std::string& source);

// Helpers for the data-carrying card commands.
std::string BlockLine(unsigned block, const std::uint8_t* data);
std::string SectorBlockName(unsigned block);  // "block 7 (trailer of sector 1)"

}  // namespace fpcard::tool
