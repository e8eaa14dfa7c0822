// Hostile replies: every length byte, every envelope count and every data
// count a module could send, with random bytes around them, fed to the
// operations that copy reply data into buffers sized exactly to what each
// operation promises to write at most.
// Under AddressSanitizer any copy past a buffer is caught.

#include "support/CardOperations.h"
#include "support/CardReader.h"

#include <random>

namespace fpcard::testing {
namespace {

Bytes RandomBlock(std::mt19937& random) {
    Bytes block(512);
    for (auto& byte : block) byte = static_cast<std::uint8_t>(random());
    return block;
}

// Runs an operation on a reply block and checks that what it reports fits
// its buffer.
void Feed(CUSB& device, const CardOperation& op, const std::string& where) {
    std::vector<unsigned char> data(std::max<std::size_t>(op.dataSize, 1));
    unsigned short length = 0xBEEF;
    const unsigned char result = op.run(device, data.data(), &length);
    ASSERT_LE(result, 1) << op.name << " " << where;
    if (op.dataSize == 0) return;
    if (result == 1) {
        EXPECT_LE(length, op.dataSize) << op.name << " " << where;
    } else if (!op.ignoresStatus) {
        EXPECT_EQ(length, 0) << op.name << " " << where;
    }
}

class CardHostileReplies : public CardReaderTest {
protected:
    std::mt19937 random{20261222};

    void Run(CUSB& device, std::uint8_t level, const std::function<Bytes(int)>& reply, int cases) {
        for (const CardOperation& op : AllCardOperations()) {
            if (op.level != level || op.family == CardFamily::FieldSwitch) continue;
            for (int i = 0; i < cases; ++i) {
                for (int frame = 0; frame < 4; ++frame) Reader().QueueRawAnswer(reply(i));
                Feed(device, op, "case " + std::to_string(i));
                emu.ResetLog();
                Reader().ClearExchanges();
            }
        }
    }
};

TEST_F(CardHostileReplies, EveryLengthByteOfASecondGenerationReply) {
    CUSB device = Module();
    Run(device, 2,
        [&](int i) {
            Bytes block = RandomBlock(random);
            block[2] = static_cast<std::uint8_t>(i / 3);
            const std::uint8_t statuses[3] = {0x00, 0x15, block[3]};
            block[3] = statuses[i % 3];
            return block;
        },
        256 * 3);
    EXPECT_TRUE(LeftNothingOpen(device, emu));
}

TEST_F(CardHostileReplies, EnvelopeCountsOfFirstGenerationReplies) {
    CUSB device = Module(18, 1);
    Run(device, 1,
        [&](int i) {
            Bytes block = RandomBlock(random);
            block[0] = static_cast<std::uint8_t>(i);
            block[1] = static_cast<std::uint8_t>(i >> 8);
            if (i % 2 == 0) block[5] = 0x00;  // a status that lets the data through
            return block;
        },
        520);
    EXPECT_TRUE(LeftNothingOpen(device, emu));
}

TEST_F(CardHostileReplies, EveryEnvelopeCount) {
    CUSB device = Module(18, 1);
    unsigned char frame[512] = {0x02, 0x00, 0x01, 0x00, 0x00, 0x03};
    for (unsigned count = 0; count <= 0xFFFF; ++count) {
        Bytes block = RandomBlock(random);
        block[0] = static_cast<std::uint8_t>(count);
        block[1] = static_cast<std::uint8_t>(count >> 8);
        Reader().QueueRawAnswer(block);
        std::vector<unsigned char> reply(512);
        unsigned short length = 0;
        ASSERT_EQ(device.B_RFFunction(frame, 6, reply.data(), &length, 0), count <= 510) << count;
        ASSERT_EQ(length, count);
        emu.ResetLog();
        Reader().ClearExchanges();
    }
    EXPECT_TRUE(LeftNothingOpen(device, emu));
}

TEST_F(CardHostileReplies, EveryRangeReadDataCount) {
    CUSB device = Module(18, 1);
    unsigned char key[6] = {};
    for (unsigned count = 0; count <= 0xFFFF; ++count) {
        Bytes block = RandomBlock(random);
        // Either the fullest envelope, or a random one.
        const unsigned envelope = count % 2 ? 510 : random() % 511;
        block[0] = static_cast<std::uint8_t>(envelope);
        block[1] = static_cast<std::uint8_t>(envelope >> 8);
        block[3] = static_cast<std::uint8_t>(count >> 8);
        block[4] = static_cast<std::uint8_t>(count);
        block[5] = 0x00;
        Reader().QueueRawAnswer(block);
        // A random range, with exactly the buffer it implies: 48 bytes a sector.
        const unsigned first = random() % 16;
        const unsigned last = first + random() % (16 - first);
        const unsigned room = (last - first + 1) * 48;
        std::vector<unsigned char> data(room);
        unsigned short length = 0xBEEF;
        const unsigned char result =
            device.B_ReadSectorFieldContent(kKeyA, static_cast<unsigned char>(first), static_cast<unsigned char>(last),
                                            key, data.data(), &length);
        const bool fits = envelope >= 4 && count <= envelope - 4 && count <= room;
        ASSERT_EQ(result, fits ? 1 : 0) << count << " in " << envelope;
        ASSERT_EQ(length, fits ? count : 0) << count << " in " << envelope;
        emu.ResetLog();
        Reader().ClearExchanges();
    }
    EXPECT_TRUE(LeftNothingOpen(device, emu));
}

}  // namespace
}  // namespace fpcard::testing
