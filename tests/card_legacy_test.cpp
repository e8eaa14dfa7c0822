// A first-generation module through the B_ operations and the
// identification operations below level 2.

#include "support/CardReader.h"

namespace fpcard::testing {
namespace {

// Exercises a level 1 module in three ways. The first test runs a whole session against the
// emulated card, where written data and changed keys must show up in later calls. The second
// queues replies with chosen statuses and checks which of them each operation takes as a failure.
// The third builds range read replies by hand to pin down how many bytes may be copied to the
// caller. Queued replies are used up in order, so each must be queued before the call that reads
// it.
unsigned char kNewKeyA[6] = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60};

// Status 0x00 is the whole payload, so a write sees success, but there is no data for a read to
// deliver.
Bytes Accepted() { return Envelope(Framed(0x00, {0x00})); }
Bytes WithStatus(std::uint8_t status) { return Envelope(Framed(0x00, {status})); }

// The steps build on each other: sectors 4 to 7 are written before they are read as one range, and
// the key of sector 4 changes only after that, since the transport key no longer opens the sector
// from then on.
TEST_F(CardReaderTest, FirstGenerationSession) {
    CUSB device = Module(18, 1);
    const auto uid = Card().Uid();
    unsigned char serial[4] = {};
    unsigned short length = 0;
    ASSERT_EQ(device.B_ReadSerial(serial, &length), 1);
    EXPECT_EQ(length, 4);
    EXPECT_EQ(Bytes(serial, serial + 4), Bytes(uid.begin(), uid.end()));

    Bytes sectors(48 * 3);
    for (std::size_t i = 0; i < sectors.size(); ++i) sectors[i] = static_cast<std::uint8_t>(0x40 + i);
    ASSERT_EQ(device.B_WriteSectorFieldContent(kKeyA, 4, 6, kTransportKey, sectors.data()), 1);
    Bytes single(48, 0x5C);
    ASSERT_EQ(device.B_WriteSectorContent(kKeyA, 7, kTransportKey, single.data()), 1);

    Bytes read(48 * 10, 0);
    ASSERT_EQ(device.B_ReadSectorFieldContent(kKeyA, 4, 7, kTransportKey, read.data(), &length), 1);
    EXPECT_EQ(length, 48 * 4);
    EXPECT_EQ(Bytes(read.begin(), read.begin() + 144), sectors);
    EXPECT_EQ(Bytes(read.begin() + 144, read.begin() + 192), single);
    // Eleven sectors do not fit one reply: the module refuses them with 0x25.
    EXPECT_EQ(device.B_ReadSectorFieldContent(kKeyA, 0, 10, kTransportKey, read.data(), &length), 0);
    // The count still held 192 from the read before, so the 0 shows that a refused read resets it.
    EXPECT_EQ(length, 0);

    // The key record gives sector 4 a new key A; the old one is refused.
    ASSERT_EQ(device.B_WriteSectorKeyContent(4, kTransportKey, kNewKeyA), 1);
    EXPECT_EQ(device.B_WriteSectorContent(kKeyA, 4, kTransportKey, single.data()), 0);
    EXPECT_EQ(device.B_WriteSectorKeyContent(4, kTransportKey, kNewKeyA), 0);
    EXPECT_EQ(device.B_ReadSectorFieldContent(kKeyA, 4, 4, kNewKeyA, read.data(), &length), 1);
    // Sector 4 still holds its first data, which also proves that the write with the old key
    // changed nothing.
    EXPECT_EQ(Bytes(read.begin(), read.begin() + 48), Bytes(sectors.begin(), sectors.begin() + 48));

    // Start and end send the same frame and differ only in the request index, 3 and 4, so the
    // module's state is what tells them apart here.
    EXPECT_EQ(device.B_ReadSerialTestMICStart(), 1);
    EXPECT_TRUE(Reader().MicTestActive());
    EXPECT_EQ(device.B_ReadSerialTestMICEnd(), 1);
    EXPECT_FALSE(Reader().MicTestActive());

    unsigned char version[254];
    ASSERT_EQ(device.ReadVersion(version, &length, 9), 1);
    EXPECT_EQ(std::string(version, version + length), emulator::kFirstGenerationVersion);
    ASSERT_EQ(device.ReadSerial(version, &length, 9), 1);
    EXPECT_EQ(Bytes(version, version + length), Bytes(uid.begin(), uid.end()));
    EXPECT_TRUE(LeftNothingOpen(device, emu));
}

// The same status does not mean the same to every operation. 0x25 fails a sector write, a key
// write and a range read, but not a preamble; 0x15 stops a preamble, yet B_ReadSerialTestMICStart
// still returns 1.
TEST_F(CardReaderTest, FirstGenerationRefusalsByStatus) {
    CUSB device = Module(18, 1);
    Bytes data(48 * 3, 1);
    unsigned short length = 0;

    Reader().QueueRawAnswer(WithStatus(0x25));
    EXPECT_EQ(device.B_WriteSectorContent(kKeyA, 1, kTransportKey, data.data()), 0);
    Reader().QueueRawAnswer(WithStatus(0x25));
    EXPECT_EQ(device.B_WriteSectorKeyContent(1, kTransportKey, kTransportKey), 0);
    Reader().QueueRawAnswer(WithStatus(0x25));
    EXPECT_EQ(device.B_ReadSectorFieldContent(kKeyA, 1, 1, kTransportKey, data.data(), &length), 0);
    EXPECT_EQ(length, 0);
    Reader().QueueRawAnswer(WithStatus(0x15));
    EXPECT_EQ(device.B_ReadSerialTestMICStart(), 1);

    // A preamble answered 0x25 goes on; one answered 0x15 stops before any sector.
    Reader().ClearExchanges();
    Reader().QueueRawAnswer(WithStatus(0x25));
    Reader().QueueRawAnswer(WithStatus(0x25));
    for (int i = 0; i < 3; ++i) Reader().QueueRawAnswer(Accepted());
    EXPECT_EQ(device.B_WriteSectorFieldContent(kKeyA, 4, 6, kTransportKey, data.data()), 1);
    // Two preambles and one frame for each of the sectors 4, 5 and 6 make five.
    EXPECT_EQ(Frames().size(), 5u);

    Reader().ClearExchanges();
    Reader().QueueRawAnswer(Accepted());
    Reader().QueueRawAnswer(WithStatus(0x15));
    EXPECT_EQ(device.B_WriteSectorFieldContent(kKeyA, 4, 6, kTransportKey, data.data()), 0);
    EXPECT_EQ(Frames().size(), 2u);

    // A refused sector ends the field write.
    Reader().ClearExchanges();
    Reader().QueueRawAnswer(Accepted());
    Reader().QueueRawAnswer(Accepted());
    Reader().QueueRawAnswer(WithStatus(0x25));
    EXPECT_EQ(device.B_WriteSectorFieldContent(kKeyA, 4, 6, kTransportKey, data.data()), 0);
    EXPECT_EQ(Frames().size(), 3u);

    // The log is emptied first, so that it shows only what the two reversed ranges cause, which
    // must be nothing.
    emu.ResetLog();
    EXPECT_EQ(device.B_WriteSectorFieldContent(kKeyA, 6, 4, kTransportKey, data.data()), 0);
    EXPECT_EQ(device.B_ReadSectorFieldContent(kKeyA, 6, 4, kTransportKey, data.data(), &length), 0);
    EXPECT_TRUE(emu.Log().empty());
}

// The count stands high byte first: 01 00 is 256. Read the other way round it would be 1, so this
// value catches swapped bytes. The fill of 0xEE behind the data shows where copying stopped.
TEST_F(CardReaderTest, RangeReadCountComesFromReplyBytesOneAndTwo) {
    CUSB device = Module(18, 1);
    Bytes frame{0x02, 0x01, 0x00, 0x00};
    for (int i = 0; i < 256; ++i) frame.push_back(static_cast<std::uint8_t>(i));
    // The XOR of the status 0 and all values from 0 to 255 is 0, so this is the checksum that
    // belongs to the data.
    frame.push_back(0x00);
    frame.push_back(0x03);
    Reader().QueueRawAnswer(Envelope(frame));
    Bytes data(512, 0xEE);
    unsigned short length = 0;
    ASSERT_EQ(device.B_ReadSectorFieldContent(kKeyA, 0, 15, kTransportKey, data.data(), &length), 1);
    EXPECT_EQ(length, 256);
    EXPECT_EQ(data[255], 255);
    EXPECT_EQ(data[256], 0xEE);

    // A count beyond what the reply holds copies nothing.
    frame[1] = 0x01;
    frame[2] = 0x03;  // 259 > 258 bytes behind byte 4
    Reader().QueueRawAnswer(Envelope(frame));
    std::fill(data.begin(), data.end(), 0xEE);
    EXPECT_EQ(device.B_ReadSectorFieldContent(kKeyA, 0, 15, kTransportKey, data.data(), &length), 0);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(data[0], 0xEE);

    // The count is believed up to 48 bytes per sector asked for, never more:
    // a caller's buffer sized for the range is never overrun.
    struct {
        unsigned char first, last;
        unsigned count;
        bool copied;
    } const ranges[] = {{4, 4, 48, true}, {4, 4, 49, false}, {4, 4, 256, false},
                        {4, 5, 96, true}, {4, 5, 97, false}, {0, 4, 240, true}, {0, 4, 241, false}};
    for (const auto& range : ranges) {
        // Every count in the table is at most 256 and so within the 258 bytes the reply holds.
        // Only the limit of 48 bytes per sector can refuse it: one sector takes 48 but not 49,
        // five take 240 but not 241.
        frame[1] = static_cast<std::uint8_t>(range.count >> 8);
        frame[2] = static_cast<std::uint8_t>(range.count);
        Reader().QueueRawAnswer(Envelope(frame));
        const std::size_t room = (range.last - range.first + 1u) * 48u;
        std::vector<unsigned char> exact(room, 0xEE);
        // Neither 0 nor a count from the table, so the check below proves that the call wrote the
        // count in both outcomes.
        length = 0xBEEF;
        const std::string where = std::to_string(range.count) + " for " + std::to_string(room);
        EXPECT_EQ(device.B_ReadSectorFieldContent(kKeyA, range.first, range.last, kTransportKey, exact.data(),
                                                  &length),
                  range.copied ? 1 : 0)
            << where;
        EXPECT_EQ(length, range.copied ? range.count : 0u) << where;
        if (!range.copied) {
            // A refused count copies nothing at all, not even the part that would have fitted.
            EXPECT_EQ(exact, std::vector<unsigned char>(room, 0xEE)) << where;
        }
    }
}

}  // namespace
}  // namespace fpcard::testing
