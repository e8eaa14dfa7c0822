// Realistic sessions against the emulated reader and card: the type A
// activation, memory and value blocks with their keys, trailers, a 4K card
// read block by block, and ISO/IEC 14443-4 block transport.

#include "support/CardReader.h"

namespace fpcard::testing {
namespace {

// Plays through whole sequences of calls on a level 2 module and checks both what the operations
// report and what the emulated card then holds. CardBlock and Card().Memory() look at the card
// directly, past keys and access conditions, and so serve as the independent witness for writes
// and refusals. Most tests let the emulator answer; SectorFieldBatchesFailAndRecoverOneByOne
// queues replies instead, to make chosen batches fail. Card state carries over from call to call
// within a test: the field, the selection, the halt state and the keys in the trailers all decide
// what the next call can do.
unsigned char kNewKeyA[6] = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5};
unsigned char kTransportAccess[4] = {0xFF, 0x07, 0x80, 0x69};

// One result buffer used again and again through a test. Got() takes as many bytes as the last
// call reported, so it is only meaningful for operations that deliver at most 254 bytes; longer
// range reads use vectors of their own.
struct Out {
    unsigned char data[254] = {};
    unsigned short length = 0;
    Bytes Got() const { return Bytes(data, data + length); }
};

// Sixteen bytes in steps of three, cut to one byte: seed 0x30 runs from 0x30 to 0x5D. Different
// bytes at each position make a shifted or partial copy visible.
Bytes Bytes16(std::uint8_t seed) {
    Bytes b(16);
    for (int i = 0; i < 16; ++i) b[i] = static_cast<std::uint8_t>(seed + 3 * i);
    return b;
}

// Follows a card from field on through request, selection and block access to halt and field off.
// The order matters: the halt checks need a card that was active before, and the state check at
// the end needs the field already off.
TEST_F(CardReaderTest, ActivationReadWriteAndWrongKey) {
    CUSB device = Module();
    Out out;
    const auto uid = Card().Uid();

    EXPECT_EQ(device.RfPowerOn(0), 1);
    EXPECT_TRUE(Reader().FieldOn());
    ASSERT_EQ(device.ReqA(out.data, &out.length, 0), 1);
    EXPECT_EQ(out.Got(), (Bytes{0x04, 0x00}));
    ASSERT_EQ(device.Select(out.data, &out.length, 0), 1);
    // Select delivers the four UID bytes followed by the card's SAK, 0x08 for this card.
    EXPECT_EQ(out.Got(), (Bytes{uid[0], uid[1], uid[2], uid[3], 0x08}));
    EXPECT_EQ(device.TypeA_ActiveState(out.data, &out.length, 0), 1);
    EXPECT_EQ(out.Got(), (Bytes{1, 3}));

    ASSERT_EQ(device.ReadBlock(kKeyA, 0, 0, kTransportKey, out.data, &out.length, 0), 1);
    EXPECT_EQ(out.Got(), CardBlock(0));
    // Byte 4 of the manufacturer block is the check byte of a 4-byte UID, the XOR of its bytes.
    EXPECT_EQ(out.Got()[4], uid[0] ^ uid[1] ^ uid[2] ^ uid[3]);

    Bytes block = Bytes16(0x30);
    ASSERT_EQ(device.WriteBlock(kKeyA, 2, 1, kTransportKey, block.data(), 0), 1);
    // Sector 2 block 1 is card block 2 x 4 + 1 = 9.
    EXPECT_EQ(CardBlock(9), block);
    ASSERT_EQ(device.ReadBlock(kKeyA, 2, 1, kTransportKey, out.data, &out.length, 0), 1);
    EXPECT_EQ(out.Got(), block);

    // A key that is not the trailer's is refused, and nothing changes.
    const std::vector<std::uint8_t> before = Card().Memory();
    Bytes other = Bytes16(0x90);
    EXPECT_EQ(device.WriteBlock(kKeyA, 2, 1, kNewKeyA, other.data(), 0), 0);
    EXPECT_EQ(device.ReadBlock(kKeyA, 2, 1, kNewKeyA, out.data, &out.length, 0), 0);
    EXPECT_EQ(out.length, 0);
    // 0x62 is neither of the two key types, 0x60 and 0x61, so the write fails although the key
    // itself is right.
    EXPECT_EQ(device.WriteBlock(0x62, 2, 1, kTransportKey, other.data(), 0), 0);
    EXPECT_EQ(Card().Memory(), before);
    // The manufacturer block stays as it was made.
    EXPECT_EQ(device.WriteBlock(kKeyA, 0, 0, kTransportKey, other.data(), 0), 0);
    // Key B of the transport trailer can be read, so it is no key.
    EXPECT_EQ(device.ReadBlock(kKeyB, 2, 1, kTransportKey, out.data, &out.length, 0), 0);
    EXPECT_EQ(Card().Memory(), before);

    // A trailer reads back without key A.
    ASSERT_EQ(device.ReadBlock(kKeyA, 2, 3, kTransportKey, out.data, &out.length, 0), 1);
    // Key A comes back as six zeros, followed by the access bytes FF 07 80, the byte 69, and key B
    // as it is stored.
    EXPECT_EQ(out.Got(), (Bytes{0, 0, 0, 0, 0, 0, 0xFF, 0x07, 0x80, 0x69, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));

    EXPECT_EQ(device.HaltA(0), 1);
    // A halted card ignores REQA and answers only WUPA, so the two requests must differ here. Once
    // the field is off, REQA fails for another reason: there is no powered card to answer.
    EXPECT_EQ(device.ReqA(out.data, &out.length, 0), 0);
    EXPECT_EQ(device.WupA(out.data, &out.length, 0), 1);
    EXPECT_EQ(device.RfPowerOff(0), 1);
    EXPECT_EQ(device.ReqA(out.data, &out.length, 0), 0);
    EXPECT_EQ(device.TypeA_ActiveState(out.data, &out.length, 0), 1);
    EXPECT_EQ(out.Got(), (Bytes{0, 0}));
    EXPECT_TRUE(LeftNothingOpen(device, emu));
}

// Neither operation needs RfPowerOn before it. With the card taken away, the serial read must fail
// and also clear the count that the version read left behind.
TEST_F(CardReaderTest, SerialAndVersion) {
    CUSB device = Module();
    Out out;
    ASSERT_EQ(device.ReadSerial(out.data, &out.length, 0), 1);
    const auto uid = Card().Uid();
    EXPECT_EQ(out.Got(), Bytes(uid.begin(), uid.end()));
    ASSERT_EQ(device.ReadVersion(out.data, &out.length, 0), 1);
    EXPECT_EQ(std::string(out.data, out.data + out.length), emulator::kSecondGenerationVersion);

    Reader().InsertCard(emulator::CardKind::None, 0);
    EXPECT_EQ(device.ReadSerial(out.data, &out.length, 0), 0);
    EXPECT_EQ(out.length, 0);
}

TEST_F(CardReaderTest, WholeCardThroughSectorsAndSectorFields) {
    CUSB device = Module();
    Bytes written(48 * 15);
    // Sectors are 48 bytes apart, which moves the value by 7 x 48 = 336, or 80 in one byte. That
    // repeats only after 16 sectors, so all 15 start with a different byte and a swapped sector is
    // noticed.
    for (std::size_t i = 0; i < written.size(); ++i) written[i] = static_cast<std::uint8_t>(i * 7 + 1);
    ASSERT_EQ(device.WriteSectorFieldContent(kKeyA, 1, 15, kTransportKey, written.data(), 0), 1);

    Out out;
    ASSERT_EQ(device.ReadSector(kKeyA, 4, kTransportKey, out.data, &out.length, 0), 1);
    // The data begins with sector 1, so sector 4 is the fourth piece, at offset 48 x 3.
    EXPECT_EQ(out.Got(), Bytes(written.begin() + 48 * 3, written.begin() + 48 * 4));

    // Sectors 0 to 15: four batches of 5, 5, 5 and 1 sectors.
    Reader().ClearExchanges();
    Bytes card(48 * 16);
    unsigned short length = 0;
    ASSERT_EQ(device.ReadSectorFieldContent(kKeyA, 0, 15, kTransportKey, card.data(), &length, 0), 1);
    EXPECT_EQ(Frames().size(), 4u);
    EXPECT_EQ(length, 48 * 16);
    EXPECT_EQ(Bytes(card.begin(), card.begin() + 16), CardBlock(0));
    // Sector 0 takes the first 48 bytes of the result, and the sectors written above follow
    // without gaps, across the batch borders too.
    EXPECT_EQ(Bytes(card.begin() + 48, card.end()), written);

    // A sector write that any block refuses changes nothing: sector 0 holds
    // the manufacturer block.
    const std::vector<std::uint8_t> before = Card().Memory();
    EXPECT_EQ(device.WriteSector(kKeyA, 0, kTransportKey, written.data(), 0), 0);
    // Sector 0 is refused first and ends the write, so sectors 1 and 2 are not reached and keep
    // their data.
    EXPECT_EQ(device.WriteSectorFieldContent(kKeyA, 0, 2, kTransportKey, written.data(), 0), 0);
    EXPECT_EQ(Card().Memory(), before);
    EXPECT_TRUE(LeftNothingOpen(device, emu));
}

// Three batches of five sectors go to offsets 0, 240 and 480. Each has its fixed place, so a
// refused batch leaves a hole instead of moving the later ones forward. The fill of 0xEE makes
// that hole visible.
TEST_F(CardReaderTest, SectorFieldBatchesFailAndRecoverOneByOne) {
    CUSB device = Module();
    Bytes card(48 * 15, 0xEE);
    unsigned short length = 0;
    // Second of three batches refused: the third's result and count stand.
    Reader().QueueRawAnswer(ReplyBlock(0x00, Bytes(240, 1)));
    Reader().QueueRawAnswer(ReplyBlock(0x15, {}));
    Reader().QueueRawAnswer(ReplyBlock(0x00, Bytes(240, 3)));
    EXPECT_EQ(device.ReadSectorFieldContent(kKeyA, 0, 14, kTransportKey, card.data(), &length, 0), 1);
    // 240 and not 480: what the first batch delivered is no longer counted after the refusal. A
    // result of 1 therefore does not prove that the range is complete; for that the count must be
    // compared with 48 bytes per sector, here 720.
    EXPECT_EQ(length, 240);
    EXPECT_EQ(card[0], 1);
    EXPECT_EQ(card[240], 0xEE);
    EXPECT_EQ(card[480], 3);

    // The last batch refused: 0 and count 0, the data of the others stays.
    Reader().QueueRawAnswer(ReplyBlock(0x00, Bytes(240, 4)));
    Reader().QueueRawAnswer(ReplyBlock(0x15, {}));
    EXPECT_EQ(device.ReadSectorFieldContent(kKeyA, 0, 9, kTransportKey, card.data(), &length, 0), 0);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(card[0], 4);

    // A batch that brings more than its sectors hold fails and copies nothing.
    Bytes small(48 * 6, 0xEE);
    Reader().QueueRawAnswer(ReplyBlock(0x00, Bytes(240, 5)));
    Reader().QueueRawAnswer(ReplyBlock(0x00, Bytes(49, 6)));
    // Sectors 0 to 5 split into five and one. The second batch may bring 48 bytes, so 49 are too
    // many, and they would also pass the end of the 288-byte buffer.
    EXPECT_EQ(device.ReadSectorFieldContent(kKeyA, 0, 5, kTransportKey, small.data(), &length, 0), 0);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(small[240], 0xEE);

    // The first refused sector ends a field write.
    Reader().ClearExchanges();
    Reader().QueueRawAnswer(ReplyBlock(0x00, {}));
    Reader().QueueRawAnswer(ReplyBlock(0x15, {}));
    EXPECT_EQ(device.WriteSectorFieldContent(kKeyA, 1, 3, kTransportKey, card.data(), 0), 0);
    EXPECT_EQ(Frames().size(), 2u);
}

// The first key is the one that opens the sector, the two after the access bytes are the new keys
// A and B. Each step uses the keys left by the step before, so the calls cannot be reordered.
TEST_F(CardReaderTest, NewTrailerKeyIsRequiredAfterwards) {
    CUSB device = Module();
    Out out;
    ASSERT_EQ(device.WriteSectorTrailer(kKeyA, 5, kTransportKey, kTransportAccess, kNewKeyA, kTransportKey, 0), 1);
    EXPECT_EQ(device.ReadBlock(kKeyA, 5, 0, kTransportKey, out.data, &out.length, 0), 0);
    EXPECT_EQ(device.ReadBlock(kKeyA, 5, 0, kNewKeyA, out.data, &out.length, 0), 1);
    const Bytes trailer = CardBlock(23);
    // The key is checked in the card's memory because a trailer read through the reader shows
    // zeros in place of key A.
    EXPECT_EQ(Bytes(trailer.begin(), trailer.begin() + 6), Bytes(kNewKeyA, kNewKeyA + 6));
    // Other sectors keep theirs.
    EXPECT_EQ(device.ReadBlock(kKeyA, 6, 0, kTransportKey, out.data, &out.length, 0), 1);

    // Data blocks writable with key B only (condition 100), key B secret
    // (trailer condition 011): key A may read but no longer write.
    const auto access = emulator::EncodeAccessBytes({4, 4, 4, 3});
    // The first three bytes encode the conditions, and the fourth carries none, so 0x00 does no
    // harm there.
    unsigned char bits[4] = {access[0], access[1], access[2], 0x00};
    unsigned char keyB[6] = {0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5};
    ASSERT_EQ(device.WriteSectorTrailer(kKeyA, 5, kNewKeyA, bits, kNewKeyA, keyB, 0), 1);
    Bytes block = Bytes16(0x11);
    EXPECT_EQ(device.WriteBlock(kKeyA, 5, 1, kNewKeyA, block.data(), 0), 0);
    EXPECT_EQ(device.WriteBlock(kKeyB, 5, 1, keyB, block.data(), 0), 1);
    EXPECT_EQ(device.ReadBlock(kKeyA, 5, 1, kNewKeyA, out.data, &out.length, 0), 1);
    EXPECT_EQ(out.Got(), block);
    // Now only key B may change the trailer.
    EXPECT_EQ(device.WriteSectorTrailer(kKeyA, 5, kNewKeyA, kTransportAccess, kNewKeyA, keyB, 0), 0);
    // Trailer condition 011 lets key B write the keys and the access bytes. This puts the
    // transport settings back, which the read below with the transport key confirms.
    EXPECT_EQ(device.WriteSectorTrailer(kKeyB, 5, keyB, kTransportAccess, kTransportKey, kTransportKey, 0), 1);
    EXPECT_EQ(device.ReadBlock(kKeyA, 5, 1, kTransportKey, out.data, &out.length, 0), 1);

    // Access bytes whose copies disagree would lock the sector: refused.
    unsigned char broken[4] = {0xFF, 0xFF, 0x80, 0x69};
    // The condition bits are stored twice, once inverted. In FF 07 80 the high half of the second
    // byte is 0 and its inverse, the low half of the first, is F. With FF FF 80 both are F, which
    // cannot be true together.
    EXPECT_EQ(device.WriteSectorTrailer(kKeyA, 7, kTransportKey, broken, kTransportKey, kTransportKey, 0), 0);
}

// Amounts are four bytes, least significant first: 28 00 00 00 is 40. The running value matters to
// the end, since the range check at the bottom starts from the -19 left by the first changes.
TEST_F(CardReaderTest, ValueBlockFormattedChangedAndReadBack) {
    CUSB device = Module();
    Out out;
    unsigned char start[4] = {0x10, 0x00, 0x00, 0x00};
    unsigned char five[4] = {0x05, 0x00, 0x00, 0x00};
    unsigned char forty[4] = {0x28, 0x00, 0x00, 0x00};
    ASSERT_EQ(device.PreValue(kKeyA, 3, 1, kTransportKey, start, 0), 1);
    // A value block holds the value, its inverse and the value again, then the block address
    // twice, each time followed by its inverse. Sector 3 block 1 is block 13, or 0x0D, whose
    // inverse is 0xF2.
    EXPECT_EQ(CardBlock(13), (Bytes{0x10, 0, 0, 0, 0xEF, 0xFF, 0xFF, 0xFF, 0x10, 0, 0, 0, 13, 0xF2, 13, 0xF2}));
    ASSERT_EQ(device.IncrementValue(kKeyA, 3, 1, kTransportKey, five, 0), 1);
    ASSERT_EQ(device.DecrementValue(kKeyA, 3, 1, kTransportKey, forty, 0), 1);
    ASSERT_EQ(device.ReadValue(kKeyA, 3, 1, kTransportKey, out.data, &out.length, 0), 1);
    EXPECT_EQ(out.Got(), (Bytes{0xED, 0xFF, 0xFF, 0xFF}));  // 16 + 5 - 40 = -19

    // A block not in value format is refused and stays as it is.
    Bytes plain = Bytes16(1);
    ASSERT_EQ(device.WriteBlock(kKeyA, 3, 2, kTransportKey, plain.data(), 0), 1);
    EXPECT_EQ(device.IncrementValue(kKeyA, 3, 2, kTransportKey, five, 0), 0);
    EXPECT_EQ(device.ReadValue(kKeyA, 3, 2, kTransportKey, out.data, &out.length, 0), 0);
    EXPECT_EQ(out.length, 0);
    EXPECT_EQ(CardBlock(14), plain);
    // So is a change past the 32-bit range.
    unsigned char most[4] = {0xFF, 0xFF, 0xFF, 0x7F};
    // -19 + 2147483647 = 2147483628 still fits a signed 32-bit value; adding the same amount again
    // does not.
    EXPECT_EQ(device.IncrementValue(kKeyA, 3, 1, kTransportKey, most, 0), 1);
    EXPECT_EQ(device.IncrementValue(kKeyA, 3, 1, kTransportKey, most, 0), 0);
    EXPECT_TRUE(LeftNothingOpen(device, emu));
}

// Each data block is filled with its own number, so a wrong address shows up as a wrong byte.
// Block 0 and the trailers are left out of the fill: overwriting a trailer would replace the keys
// and access bytes the reads depend on.
TEST_F(CardReaderTest, EveryBlockOfA4KCardWithReadBlock) {
    CUSB device = Module(18, 2, emulator::CardKind::Classic4K, 11);
    ASSERT_EQ(Card().BlockCount(), 256u);
    for (std::size_t block = 1; block < 256; ++block)
        if (!Card().IsTrailer(block)) std::fill_n(Card().Memory().begin() + 16 * block, 16, block);

    Out out;
    std::size_t read = 0;
    for (unsigned sector = 0; sector < 40; ++sector) {
        const unsigned blocks = sector < 32 ? 4 : 16;
        // The first 32 sectors have 4 blocks each and cover blocks 0 to 127; the last 8 have 16
        // each and start at 128. Sector 33, for example, begins at 128 + 16 = 144.
        const std::size_t first = sector < 32 ? 4 * sector : 128 + 16 * (sector - 32);
        for (unsigned block = 0; block < blocks; ++block) {
            ASSERT_EQ(device.ReadBlock(kKeyA, sector, block, kTransportKey, out.data, &out.length, 0), 1)
                << sector << "/" << block;
            Bytes expected = CardBlock(first + block);
            if (block == blocks - 1) std::fill_n(expected.begin(), 6, 0);  // key A of the trailer
            EXPECT_EQ(out.Got(), expected) << sector << "/" << block;
            ++read;
        }
    }
    EXPECT_EQ(read, 256u);
    // ReadBlock(35, 12) is block 128 + 16 x 3 + 12; a block past its sector is refused.
    ASSERT_EQ(device.ReadBlock(kKeyA, 35, 12, kTransportKey, out.data, &out.length, 0), 1);
    // 128 + 48 + 12 = 188, while the rule for small sectors would give 35 x 4 + 12 = 152.
    EXPECT_EQ(out.data[0], 188);
    EXPECT_EQ(device.ReadBlock(kKeyA, 35, 16, kTransportKey, out.data, &out.length, 0), 0);
    EXPECT_EQ(device.ReadBlock(kKeyA, 3, 4, kTransportKey, out.data, &out.length, 0), 0);
    EXPECT_EQ(device.ReadBlock(kKeyA, 40, 0, kTransportKey, out.data, &out.length, 0), 0);
    // The trailer of a 16-block sector.
    unsigned char keyA[6] = {1, 2, 3, 4, 5, 6};
    ASSERT_EQ(device.WriteSectorTrailer(kKeyA, 39, kTransportKey, kTransportAccess, keyA, kTransportKey, 0), 1);
    // Sector 39 begins at 128 + 16 x 7 = 240 and its trailer is its sixteenth block, 255. Key A
    // opens the trailer, so the first byte there is now 1.
    EXPECT_EQ(Card().Memory()[16 * 255], 1);
    EXPECT_EQ(device.ReadBlock(kKeyA, 39, 0, keyA, out.data, &out.length, 0), 1);
}

// The card must be woken, selected and sent RATS in this order before it takes blocks. CID 1,
// given in RATS, must then be named in every later request to it.
TEST_F(CardReaderTest, BlockTransportAfterRats) {
    CUSB device = Module(18, 2, emulator::CardKind::Classic1KIso14443_4);
    Out out;
    ASSERT_EQ(device.RfPowerOn(0), 1);
    ASSERT_EQ(device.WupA(out.data, &out.length, 0), 1);
    ASSERT_EQ(device.Select(out.data, &out.length, 0), 1);
    ASSERT_EQ(device.Rats(8, 1, out.data, &out.length, 0), 1);
    // The ATS counts itself in its first byte, 5. 0x78 announces three interface bytes, which
    // follow as B3 70 02.
    EXPECT_EQ(out.Got(), (Bytes{0x05, 0x78, 0xB3, 0x70, 0x02}));
    ASSERT_EQ(device.PpsRequest(1, 1, 0x0A, out.data, &out.length, 0), 1);
    // The card accepts the PPS by returning its start byte, 0xD0 with the CID in the low half.
    EXPECT_EQ(out.Got(), Bytes{0xD1});

    // SELECT by name, as an I-block with the CID.
    Bytes select{0x00, 0xA4, 0x04, 0x00, 0x07};
    select.insert(select.end(), emulator::kCardApplicationId.begin(), emulator::kCardApplicationId.end());
    ASSERT_EQ(device.BlockFormat(0x0A, 1, select.data(), static_cast<unsigned char>(select.size()), out.data,
                                 &out.length, 0),
              1);
    // The answer repeats the block header and the CID before the card's data, here just the status
    // 90 00. In 0x0A the lowest bit is the block number, which alternates, so the next block goes
    // out as 0x0B.
    EXPECT_EQ(out.Got(), (Bytes{0x0A, 0x01, 0x90, 0x00}));
    unsigned char readBinary[5] = {0x00, 0xB0, 0x00, 0x00, 0x04};
    ASSERT_EQ(device.BlockFormat(0x0B, 1, readBinary, 5, out.data, &out.length, 0), 1);
    const auto uid = Card().Uid();
    EXPECT_EQ(out.Got(), (Bytes{0x0B, 0x01, uid[0], uid[1], uid[2], uid[3], 0x90, 0x00}));
    unsigned char unknown[5] = {0x00, 0xA4, 0x04, 0x00, 0x00};
    ASSERT_EQ(device.BlockFormat(0x0A, 1, unknown, 5, out.data, &out.length, 0), 1);
    // 6A 82 is the ISO 7816-4 status for a file or application not found. The exchange itself
    // succeeded, so BlockFormat returns 1 and the caller has to look at the status bytes.
    EXPECT_EQ(out.Got(), (Bytes{0x0A, 0x01, 0x6A, 0x82}));
    // A block for another CID gets no answer.
    EXPECT_EQ(device.BlockFormat(0x0B, 2, unknown, 5, out.data, &out.length, 0), 0);

    ASSERT_EQ(device.Deselect(1, out.data, &out.length, 0), 1);
    EXPECT_EQ(out.Got(), (Bytes{0xCA, 0x01}));
    EXPECT_EQ(Card().State(), emulator::TypeAState::Halt);
    // DESELECT puts the card in the halt state, where it no longer answers blocks, even with the
    // right CID.
    EXPECT_EQ(device.BlockFormat(0x0A, 1, unknown, 5, out.data, &out.length, 0), 0);
    // A card never answers HLTA, so this returns 1 for a card that is halted already.
    EXPECT_EQ(device.HaltA(0), 1);
    EXPECT_EQ(device.ReqA(out.data, &out.length, 0), 0);
    EXPECT_TRUE(LeftNothingOpen(device, emu));
}

// SAK 0x08 lacks the bit 0x20, with which a card announces ISO/IEC 14443-4. Selection still works,
// but RATS gets no answer and the call fails.
TEST_F(CardReaderTest, PlainClassicCardDoesNotAnswerRats) {
    CUSB device = Module();
    Card().SetIso14443_4(false);
    Out out;
    ASSERT_EQ(device.RfPowerOn(0), 1);
    ASSERT_EQ(device.ReqA(out.data, &out.length, 0), 1);
    ASSERT_EQ(device.Select(out.data, &out.length, 0), 1);
    EXPECT_EQ(out.data[4], 0x08);
    EXPECT_EQ(device.Rats(5, 0, out.data, &out.length, 0), 0);
}

}  // namespace
}  // namespace fpcard::testing
