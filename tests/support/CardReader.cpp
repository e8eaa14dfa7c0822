/*
 * Builds the byte images of reader frames and replies, and checks received blocks against them.
 * ReplyBlock puts the status before the data and leaves the rest to Framed; Envelope wraps a
 * finished frame. The fixture's Module supplies the identified device whose traffic CarriesFrame
 * then compares.
 */
#include "support/CardReader.h"

namespace fpcard::testing {

Bytes Framed(std::uint8_t protocol, const Bytes& counted) {
    // The length is one byte, so counted may hold at most 255 bytes. It and the check leave out
    // the header: status 0 with data 11 22 (hex) gives 02 16 03 00 11 22 33 03.
    Bytes frame{0x02, protocol, static_cast<std::uint8_t>(counted.size())};
    std::uint8_t check = 0;
    for (std::uint8_t byte : counted) {
        frame.push_back(byte);
        check ^= byte;
    }
    frame.push_back(check);
    frame.push_back(0x03);
    return frame;
}

Bytes ReplyBlock(std::uint8_t status, const Bytes& data) {
    Bytes counted{status};
    counted.insert(counted.end(), data.begin(), data.end());
    return Framed(0x16, counted);
}

Bytes Envelope(const Bytes& frame) {
    Bytes block(frame.size() + 2);
    // The count is low byte first and leaves out its own two bytes: a frame of 300 bytes starts
    // with 2C 01.
    block[0] = static_cast<std::uint8_t>(frame.size());
    block[1] = static_cast<std::uint8_t>(frame.size() >> 8);
    std::copy(frame.begin(), frame.end(), block.begin() + 2);
    return block;
}

CUSB CardReaderTest::Module(std::uint8_t type, std::uint8_t level, emulator::CardKind card, std::uint32_t seed) {
    emulator::ModuleConfig config;
    config.type = type;
    config.protocolLevel = level;
    config.card = card;
    config.seed = seed;
    emu.AddModule(config);
    CUSB device = Identified(type);
    // Identification may have left exchanges behind; dropping them makes Frames() start with the
    // test's own calls.
    Reader().ClearExchanges();
    return device;
}

Bytes CardReaderTest::CardBlock(std::size_t block) {
    const auto& memory = Card().Memory();
    return Bytes(memory.begin() + static_cast<std::ptrdiff_t>(16 * block),
                 memory.begin() + static_cast<std::ptrdiff_t>(16 * block + 16));
}

::testing::AssertionResult CarriesFrame(const emulator::ReaderExchange& exchange, const Bytes& frame) {
    if (exchange.block.size() != READER_BLOCK_SIZE)
        return ::testing::AssertionFailure() << "block of " << exchange.block.size() << " bytes";
    for (std::size_t i = 0; i < exchange.block.size(); ++i) {
        const std::uint8_t expected = i < frame.size() ? frame[i] : 0;
        if (exchange.block[i] != expected)
            return ::testing::AssertionFailure() << "byte " << i << " is 0x" << std::hex << int(exchange.block[i])
                                                 << ", expected 0x" << int(expected);
    }
    // The announced length is checked apart from the bytes, since zero padding would hide a wrong
    // one.
    if (exchange.value != frame.size())
        return ::testing::AssertionFailure() << "announced length " << exchange.value << ", frame " << frame.size();
    return ::testing::AssertionSuccess();
}

}  // namespace fpcard::testing
