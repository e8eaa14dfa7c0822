// Every frame the card operations send, byte for byte, in its 512-byte block
// with a zero tail, announced with its length and request index.

#include "support/CardReader.h"

#include <functional>
#include <string>

namespace fpcard::testing {
namespace {

// Runs the card operations against the emulated reader and compares the blocks that reach it with
// frames spelled out here. Cases() pairs each call with its expected frames and request indexes,
// and AreSentByteForByte queues accepting answers, makes the call and compares frame by frame.
// Short frames are written as literals and long ones put together with Counted, Join and Framed.
// The tests after the table cover how a long sector range is split into frames, and which
// arguments are turned down before anything is sent. The buffers at namespace scope are shared
// because the table's lambdas capture nothing.
unsigned char kKey[6] = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5};
unsigned char kOtherKey[6] = {0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5};
unsigned char kValue[4] = {0x10, 0x00, 0x00, 0x00};
unsigned char kAccess[4] = {0xFF, 0x07, 0x80, 0x69};

// Puts a frame payload together from literal bytes and, if tail is given, n bytes from a raw
// array, mostly the 6-byte key. With a null tail, n is ignored and the head stands alone.
Bytes Counted(std::initializer_list<std::uint8_t> head, const unsigned char* tail = nullptr, std::size_t n = 0) {
    Bytes bytes(head);
    if (tail) bytes.insert(bytes.end(), tail, tail + n);
    return bytes;
}
Bytes Join(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
// The second frame byte tells the generations apart: 0x16 at level 2, 0x00 at level 1. Around the
// payload go 02, that byte, the payload length, then the XOR of the payload and 03. The length is
// not part of the XOR: 94 ^ E0 ^ 50 = 24, as the literal in RatsFsdi5Cid0 shows.
Bytes Second(const Bytes& counted) { return Framed(0x16, counted); }
Bytes First(const Bytes& counted) { return Framed(0x00, counted); }

// The index travels beside the block, not inside the frame. At level 2 it is the caller's, except
// for the field-off frame that ReadSerial adds, which has 0. At level 1, ReadSerial and
// ReadVersion send 0 whatever the caller passes.
struct SentFrame {
    Bytes frame;
    std::uint16_t index;
};

// The level picks the module generation that run is tried on. Frames must be listed in sending
// order, because they are compared by position.
struct FrameCase {
    std::string name;
    std::uint8_t level;
    std::function<void(CUSB&)> run;
    std::vector<SentFrame> frames;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name on a
// failure. Without it the parameter would be shown as raw bytes, since a std::function has no
// readable form.
void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }

class CardFrames : public CardReaderTest, public ::testing::WithParamInterface<FrameCase> {};

// The answers must be queued before run, because an operation reads its reply before it sends the
// next frame. The return value of the operation is not looked at; only what was sent counts here.
TEST_P(CardFrames, AreSentByteForByte) {
    const FrameCase& c = GetParam();
    CUSB device = Module(18, c.level);
    // Every frame is accepted, so that multi-frame operations go on.
    const Bytes accepted = c.level >= 2 ? ReplyBlock(0, {}) : Envelope(Framed(0x00, {0x00}));
    // Four answers cover the longest case, B_WriteSectorFieldContent over two sectors: two
    // preambles and two sector frames. A case with more frames needs a higher count here.
    for (int i = 0; i < 4; ++i) Reader().QueueRawAnswer(accepted);
    c.run(device);
    // This has to be an ASSERT: the loop below indexes Frames() by the expected count and would
    // run past its end if fewer frames had been sent.
    ASSERT_EQ(Frames().size(), c.frames.size());
    for (std::size_t i = 0; i < c.frames.size(); ++i) {
        EXPECT_TRUE(CarriesFrame(Frames()[i], c.frames[i].frame)) << "frame " << i;
        EXPECT_EQ(Frames()[i].index, c.frames[i].index) << "frame " << i;
    }
    EXPECT_TRUE(LeftNothingOpen(device, emu));
}

// Filled with 1 to 144, so no byte value repeats. A frame that took its data from the wrong sector
// would differ at once: the first sector starts with 1, the second with 49.
unsigned char g_data[48 * 3];  // what the writes send
unsigned char g_out[254];      // where the reads deliver
unsigned short g_length;
unsigned char g_inf[252];


// Fills the shared buffers before it builds the table, and the lambdas read them later, when the
// tests run. Expected data is copied into vectors here. Block operations carry both the sector and
// a card-wide address, sector x 4 + block, cut to one byte: sector 2 block 1 gives 9, sector 15
// block 3 gives 0x3F, and sector 64 block 0 gives 256, which goes out as 0. Key type A appears as
// 0x60 and B as 0x61.
std::vector<FrameCase> Cases() {
    for (int i = 0; i < 48 * 3; ++i) g_data[i] = static_cast<unsigned char>(i + 1);
    for (int i = 0; i < 252; ++i) g_inf[i] = static_cast<unsigned char>(0x80 + i);
    const Bytes data48(g_data, g_data + 48);
    const Bytes data96(g_data + 48, g_data + 96);
    const Bytes keyBytes(kKey, kKey + 6);
    const Bytes inf252(g_inf, g_inf + 252);
    return {
        {"RfPowerOn", 2, [](CUSB& d) { d.RfPowerOn(7); }, {{{0x02, 0x16, 0x01, 0xC0, 0xC0, 0x03}, 7}}},
        {"RfPowerOff", 2, [](CUSB& d) { d.RfPowerOff(9); }, {{{0x02, 0x16, 0x01, 0xCF, 0xCF, 0x03}, 9}}},
        {"ReadSerialClosesTheField", 2, [](CUSB& d) { d.ReadSerial(g_out, &g_length, 5); },
         {{{0x02, 0x16, 0x01, 0x00, 0x00, 0x03}, 5}, {{0x02, 0x16, 0x01, 0xCF, 0xCF, 0x03}, 0}}},
        {"ReadSerialFirstGeneration", 1, [](CUSB& d) { d.ReadSerial(g_out, &g_length, 5); },
         {{{0x02, 0x00, 0x01, 0x00, 0x00, 0x03}, 0}}},
        {"ReadVersion", 2, [](CUSB& d) { d.ReadVersion(g_out, &g_length, 3); },
         {{{0x02, 0x16, 0x01, 0xD0, 0xD0, 0x03}, 3}}},
        {"ReadVersionFirstGeneration", 1, [](CUSB& d) { d.ReadVersion(g_out, &g_length, 3); },
         {{{0x02, 0x00, 0x01, 0xD0, 0xD0, 0x03}, 0}}},
        {"MIC_ReadSerial", 2, [](CUSB& d) { d.MIC_ReadSerial(g_out, &g_length, 4); },
         {{{0x02, 0x16, 0x01, 0x00, 0x00, 0x03}, 4}}},
        {"ReadBlockSector2Block1", 2, [](CUSB& d) { d.ReadBlock(kKeyA, 2, 1, kKey, g_out, &g_length, 1); },
         {{Second(Counted({0xBB, 0x60, 2, 9}, kKey, 6)), 1}}},
        {"ReadBlockSector64WrapsTheAddress", 2,
         [](CUSB& d) { d.ReadBlock(kKeyA, 64, 0, kKey, g_out, &g_length, 0); },
         {{Second(Counted({0xBB, 0x60, 64, 0}, kKey, 6)), 0}}},
        {"WriteBlockSendsSixteenBytes", 2, [](CUSB& d) { d.WriteBlock(kKeyB, 3, 2, kKey, g_data, 2); },
         {{Second(Join(Counted({0xBC, 0x61, 3, 14}, kKey, 6), Bytes(g_data, g_data + 16))), 2}}},
        {"ReadSector", 2, [](CUSB& d) { d.ReadSector(kKeyA, 5, kKey, g_out, &g_length, 0); },
         {{Second(Counted({0xFB, 0x60, 5}, kKey, 6)), 0}}},
        {"WriteSectorSendsFortyEightBytes", 2, [](CUSB& d) { d.WriteSector(kKeyA, 5, kKey, g_data, 0); },
         {{Second(Join(Counted({0xFC, 0x60, 5}, kKey, 6), data48)), 0}}},
        {"ReadSectorFieldContentOneSector", 2,
         [](CUSB& d) { d.ReadSectorFieldContent(kKeyA, 3, 3, kKey, g_out, &g_length, 6); },
         {{Second(Join(Counted({0xFD, 0x60, 3}, kKey, 6), {3})), 6}}},
        {"WriteSectorFieldContentOneFramePerSector", 2,
         [](CUSB& d) { d.WriteSectorFieldContent(kKeyA, 1, 2, kKey, g_data, 8); },
         {{Second(Join(Counted({0xFC, 0x60, 1}, kKey, 6), data48)), 8},
          {Second(Join(Counted({0xFC, 0x60, 2}, kKey, 6), data96)), 8}}},
        {"WriteSectorTrailerSector15", 2,
         [](CUSB& d) { d.WriteSectorTrailer(kKeyA, 15, kKey, kAccess, kOtherKey, kKey, 0); },
         {{Second(Join(Join(Join(Counted({0xB9, 0x60, 15, 0x3F}, kKey, 6), Bytes(kAccess, kAccess + 4)),
                            Bytes(kOtherKey, kOtherKey + 6)),
                       keyBytes)),
           0}}},
        {"PreValueKeepsTheValueBytesInOrder", 2, [](CUSB& d) { d.PreValue(kKeyA, 1, 1, kKey, kValue, 0); },
         {{Second(Join(Counted({0xBD, 0x60, 1, 5}, kKey, 6), {0x10, 0x00, 0x00, 0x00})), 0}}},
        {"ReadValue", 2, [](CUSB& d) { d.ReadValue(kKeyA, 1, 1, kKey, g_out, &g_length, 0); },
         {{Second(Counted({0xBE, 0x60, 1, 5}, kKey, 6)), 0}}},
        {"IncrementValueRepeatsTheAddress", 2, [](CUSB& d) { d.IncrementValue(kKeyA, 1, 2, kKey, kValue, 0); },
         {{Second(Join(Counted({0xBF, 0x60, 1, 6}, kKey, 6), {0xC1, 0x10, 0x00, 0x00, 0x00, 6})), 0}}},
        {"DecrementValue", 2, [](CUSB& d) { d.DecrementValue(kKeyA, 1, 2, kKey, kValue, 0); },
         {{Second(Join(Counted({0xBF, 0x60, 1, 6}, kKey, 6), {0xC0, 0x10, 0x00, 0x00, 0x00, 6})), 0}}},
        {"ReqA", 2, [](CUSB& d) { d.ReqA(g_out, &g_length, 0); }, {{{0x02, 0x16, 0x01, 0x90, 0x90, 0x03}, 0}}},
        {"WupA", 2, [](CUSB& d) { d.WupA(g_out, &g_length, 0); }, {{{0x02, 0x16, 0x01, 0x91, 0x91, 0x03}, 0}}},
        {"Select", 2, [](CUSB& d) { d.Select(g_out, &g_length, 0); }, {{{0x02, 0x16, 0x01, 0x92, 0x92, 0x03}, 0}}},
        {"HaltA", 2, [](CUSB& d) { d.HaltA(0); }, {{{0x02, 0x16, 0x01, 0x93, 0x93, 0x03}, 0}}},
        {"TypeA_ActiveState", 2, [](CUSB& d) { d.TypeA_ActiveState(g_out, &g_length, 0); },
         {{{0x02, 0x16, 0x01, 0x13, 0x13, 0x03}, 0}}},
        {"RatsFsdi5Cid0", 2, [](CUSB& d) { d.Rats(5, 0, g_out, &g_length, 0); },
         {{{0x02, 0x16, 0x03, 0x94, 0xE0, 0x50, 0x24, 0x03}, 0}}},
        {"RatsDropsTheHighNibbleOfFsdi", 2, [](CUSB& d) { d.Rats(0x1F, 2, g_out, &g_length, 0); },
         {{{0x02, 0x16, 0x03, 0x94, 0xE0, 0xF2, 0x86, 0x03}, 0}}},
        {"PpsRequest", 2, [](CUSB& d) { d.PpsRequest(0, 1, 0x0A, g_out, &g_length, 0); },
         {{{0x02, 0x16, 0x04, 0x95, 0xD0, 0x11, 0x0A, 0x5E, 0x03}, 0}}},
        {"DeselectCid0", 2, [](CUSB& d) { d.Deselect(0, g_out, &g_length, 0); },
         {{{0x02, 0x16, 0x03, 0x96, 0xCA, 0x00, 0x5C, 0x03}, 0}}},
        {"DeselectCid1", 2, [](CUSB& d) { d.Deselect(1, g_out, &g_length, 0); },
         {{{0x02, 0x16, 0x03, 0x96, 0xCA, 0x01, 0x5D, 0x03}, 0}}},
        {"BlockFormatThreeBytes", 2,
         [](CUSB& d) {
             unsigned char inf[3] = {0x10, 0x20, 0x30};
             // The payload is 0x96, the two header bytes and the field, so its length is 3 + 3 =
             // 6. The same sum limits the field: 252 bytes make 255, the most the length byte can
             // say.
             d.BlockFormat(0x0A, 1, inf, 3, g_out, &g_length, 0);
         },
         {{{0x02, 0x16, 0x06, 0x96, 0x0A, 0x01, 0x10, 0x20, 0x30, 0x9D, 0x03}, 0}}},
        {"BlockFormatEmpty", 2, [](CUSB& d) { d.BlockFormat(0x02, 0, g_inf, 0, g_out, &g_length, 0); },
         {{Second({0x96, 0x02, 0x00}), 0}}},
        {"BlockFormat252BytesFillsLength255", 2,
         [](CUSB& d) { d.BlockFormat(0x02, 0, g_inf, 252, g_out, &g_length, 0); },
         {{Second(Join({0x96, 0x02, 0x00}, inf252)), 0}}},
        {"B_ReadSerial", 1, [](CUSB& d) { d.B_ReadSerial(g_out, &g_length); },
         {{{0x02, 0x00, 0x01, 0x00, 0x00, 0x03}, 0}}},
        {"B_WriteSectorContent", 1, [](CUSB& d) { d.B_WriteSectorContent(kKeyA, 2, kKey, g_data); },
         {{First(Join(Counted({0xFC, 0x60, 2}, kKey, 6), data48)), 1}}},
        {"B_WriteSectorFieldContentPreamblesThenSectors", 1,
         [](CUSB& d) { d.B_WriteSectorFieldContent(kKeyA, 4, 5, kKey, g_data); },
         {{{0x02, 0x00, 0x01, 0x00, 0x00, 0x03}, 2},
          {{0x02, 0x00, 0x01, 0x02, 0x02, 0x03}, 2},
          {First(Join(Counted({0xFC, 0x60, 4}, kKey, 6), data48)), 2},
          {First(Join(Counted({0xFC, 0x60, 5}, kKey, 6), data96)), 2}}},
        {"B_ReadSectorFieldContent", 1,
         [](CUSB& d) { d.B_ReadSectorFieldContent(kKeyA, 0, 15, kKey, g_out, &g_length); },
         {{First(Join(Counted({0xFD, 0x60, 0}, kKey, 6), {15})), 1}}},
        {"B_WriteSectorKeyContent", 1, [](CUSB& d) { d.B_WriteSectorKeyContent(3, kKey, kOtherKey); },
         {{First(Join(Counted({0xBA, 3}, kKey, 6), Bytes(kOtherKey, kOtherKey + 6))), 1}}},
        {"B_ReadSerialTestMICStart", 1, [](CUSB& d) { d.B_ReadSerialTestMICStart(); },
         {{{0x02, 0x00, 0x01, 0x00, 0x00, 0x03}, 3}}},
        {"B_ReadSerialTestMICEnd", 1, [](CUSB& d) { d.B_ReadSerialTestMICEnd(); },
         {{{0x02, 0x00, 0x01, 0x00, 0x00, 0x03}, 4}}},
    };
}

// GoogleTest accepts only letters, digits and underscores in these names and wants each one once,
// so a new case needs a unique name without spaces or hyphens.
INSTANTIATE_TEST_SUITE_P(All, CardFrames, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<FrameCase>& info) { return info.param.name; });

// Five sectors are 5 x 48 = 240 bytes; a sixth would make 288, more than a one-byte length can
// count. The ranges end in a batch of two sectors, a full batch and a batch of one, so that the
// cut is checked on both sides of a multiple of five.
TEST_F(CardReaderTest, ReadSectorFieldContentBatchesFiveSectorsIntoSlotsOf240Bytes) {
    CUSB device = Module();
    struct Range {
        unsigned char first, last;
        std::vector<std::pair<int, int>> batches;
    };
    const Range ranges[] = {{0, 11, {{0, 4}, {5, 9}, {10, 11}}}, {0, 9, {{0, 4}, {5, 9}}}, {0, 5, {{0, 4}, {5, 5}}}};
    for (const Range& range : ranges) {
        Reader().ClearExchanges();
        std::vector<unsigned char> data(48u * (range.last - range.first + 1));
        unsigned short length = 0;
        EXPECT_EQ(device.ReadSectorFieldContent(kKeyA, range.first, range.last, kTransportKey, data.data(), &length, 0),
                  1);
        ASSERT_EQ(Frames().size(), range.batches.size());
        for (std::size_t i = 0; i < range.batches.size(); ++i) {
            // In the frame, byte 3 is the operation, 4 the key type and 5 the first sector. The
            // key fills bytes 6 to 11, and the last sector follows in byte 12.
            EXPECT_EQ(Frames()[i].block[5], range.batches[i].first);
            EXPECT_EQ(Frames()[i].block[12], range.batches[i].second);
        }
        EXPECT_EQ(length, data.size());
    }
}

// 256 sectors make 51 full batches and one that holds sector 255 alone. A sector counter of one
// byte would wrap from 255 to 0 and never finish, which is why the range runs to the very end.
// With the reader silent each batch fails, yet the next is still sent, and the count of 99 must
// end as 0.
TEST_F(CardReaderTest, ReadSectorFieldContentOverAllSectorsSends52Frames) {
    CUSB device = Module();
    Reader().SetSilent(true);
    std::vector<unsigned char> data(48 * 256);
    unsigned short length = 99;
    EXPECT_EQ(device.ReadSectorFieldContent(kKeyA, 0, 255, kTransportKey, data.data(), &length, 0), 0);
    EXPECT_EQ(Frames().size(), 52u);
    EXPECT_EQ(Frames().back().block[5], 255);
    EXPECT_EQ(Frames().back().block[12], 255);
    EXPECT_EQ(length, 0);
}

// A range whose first sector lies after its last is turned down before any exchange. The count
// keeps its 77, unlike after a failed exchange, which sets it to 0.
TEST_F(CardReaderTest, ReversedSectorFieldsSendNothing) {
    CUSB device = Module();
    unsigned short length = 77;
    EXPECT_EQ(device.ReadSectorFieldContent(kKeyA, 255, 0, kTransportKey, g_data, &length, 0), 0);
    EXPECT_EQ(device.WriteSectorFieldContent(kKeyA, 3, 2, kTransportKey, g_data, 0), 0);
    EXPECT_EQ(length, 77);
    EXPECT_TRUE(emu.Log().empty());
}

TEST_F(CardReaderTest, BlockFormatRefusesAFieldLongerThanAFrameHolds) {
    CUSB device = Module();
    unsigned char data[254] = {0x5A};
    unsigned short length = 77;
    // 253 bytes and the three in front of them make 256, which would become 0 in the length byte.
    // The call therefore fails with the count, the data and the log untouched.
    EXPECT_EQ(device.BlockFormat(0x02, 0, g_inf, 253, data, &length, 0), 0);
    EXPECT_EQ(length, 77);
    EXPECT_EQ(data[0], 0x5A);
    EXPECT_TRUE(emu.Log().empty());
}

}  // namespace
}  // namespace fpcard::testing
