#pragma once

// Test support for the card reader: a fixture with an emulated module that
// holds a card, access to the frames its reader received, and builders for
// the frames and raw replies the tests compare and feed.

#include "support/EmulatedModule.h"

#include <fpcard/emulator/Card.h>
#include <fpcard/emulator/Reader.h>

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <vector>

namespace fpcard::testing {

using Bytes = std::vector<std::uint8_t>;

inline unsigned char kTransportKey[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
constexpr unsigned char kKeyA = emulator::kKeyTypeA;
constexpr unsigned char kKeyB = emulator::kKeyTypeB;

// A reader frame: STX, protocol, length, the counted bytes, XOR, ETX.
Bytes Framed(std::uint8_t protocol, const Bytes& counted);
// A second-generation reply block: 02 16 N status data check 03.
Bytes ReplyBlock(std::uint8_t status, const Bytes& data);
// A first-generation answer block: the count K, then the reply frame bytes.
Bytes Envelope(const Bytes& frame);

class CardReaderTest : public EmulatedModule {
protected:
    // Plugs a module with a card and identifies it.
    CUSB Module(std::uint8_t type = 18, std::uint8_t level = 2,
                emulator::CardKind card = emulator::CardKind::Classic1K, std::uint32_t seed = 7);

    emulator::ReaderModel& Reader() { return emu.Module().Reader(); }
    emulator::MifareClassicCard& Card() { return *Reader().Card(); }
    // The card's true content of one block.
    Bytes CardBlock(std::size_t block);
    // The frames the reader received since the last ClearExchanges.
    const std::deque<emulator::ReaderExchange>& Frames() { return Reader().Exchanges(); }
};

// The frame at the start of a received 512-byte block, checked to be
// followed by zeros only.
::testing::AssertionResult CarriesFrame(const emulator::ReaderExchange& exchange, const Bytes& frame);

}  // namespace fpcard::testing
