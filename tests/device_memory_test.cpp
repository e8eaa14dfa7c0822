// Sensor memory reads and writes, and the image download.

#include "support/EmulatedModule.h"

#include <numeric>

namespace fpcard::testing {
namespace {

using emulator::CallKind;
using emulator::RequestFault;

// Writes and reads sensor memory through both save and load variants, and sends an image download,
// then compares the result with the emulated module's memory and the recorded calls. An operation
// first sends a vendor request that announces offset and count, or the image size, and then moves
// the data over a pipe. A refused request stops a save before any data is written. The second save
// variant also reads back after writing, but that read does not decide its result.
class SensorMemory : public EmulatedModule {};

TEST_F(SensorMemory, SaveThenLoadRoundTripsThroughBothVariants) {
    auto& module = Plug(22);
    CUSB device(22);
    std::vector<unsigned char> written(300);
    // The values wrap at 256, so element 299 holds 43, the value expected at offset 0x200 + 299
    // below.
    std::iota(written.begin(), written.end(), 0);
    std::vector<unsigned char> read(300);

    ASSERT_TRUE(device.SaveSensorEEPROM(written.data(), 0x200, 300));
    ASSERT_TRUE(device.LoadSensorEEPROM_02C(0x200, 300, read.data()));
    EXPECT_EQ(read, written);
    EXPECT_EQ(module.SensorMemory()[0x200 + 299], 299 & 0xFF);

    // The read buffer still holds the first pattern; reversing the data keeps the second
    // comparison from passing on leftovers.
    std::reverse(written.begin(), written.end());
    ASSERT_TRUE(device.SaveSensorEEPROM_02C(written.data(), 0x10, 300));
    ASSERT_TRUE(device.LoadSensorEEPROM(0x10, 300, read.data()));
    EXPECT_EQ(read, written);
    EXPECT_TRUE(LeftNothingOpen(device, emu));
}

TEST_F(SensorMemory, RequestsAndTransfersAreTheAnnouncedOnes) {
    Plug(22);
    CUSB device(22);
    unsigned char bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    emu.ResetLog();
    ASSERT_TRUE(device.SaveSensorEEPROM_02C(bytes, 0x1234, 8));
    const auto sent = SentRequests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].request, REQ_SAVE_EEPROM_02C);
    EXPECT_EQ(sent[0].value, 0x1234u);
    EXPECT_EQ(sent[0].index, 8u);
    ASSERT_EQ(Calls(CallKind::Write).size(), 1u);
    EXPECT_EQ(Calls(CallKind::Write)[0].input, std::vector<std::uint8_t>(bytes, bytes + 8));
    // The caller asked only for a save, so this single read is the variant's own read-back.
    ASSERT_EQ(Calls(CallKind::Read).size(), 1u);
    EXPECT_FALSE(Calls(CallKind::Read)[0].overlapped);
    EXPECT_EQ(Calls(CallKind::Open)[1].flags, 0u);  // blocking I/O throughout
}

TEST_F(SensorMemory, ZeroCountLoadIsAZeroLengthRead) {
    Plug(22);
    CUSB device(22);
    unsigned char unused = 0x77;
    emu.ResetLog();
    // A count of zero is not short-circuited: the request and a read of length 0 still take place,
    // and the buffer is not touched.
    EXPECT_TRUE(device.LoadSensorEEPROM(0, 0, &unused));
    ASSERT_EQ(Calls(CallKind::Read).size(), 1u);
    EXPECT_EQ(Calls(CallKind::Read)[0].size, 0u);
    EXPECT_EQ(unused, 0x77);
}

TEST_F(SensorMemory, RefusedSaveWritesNothing) {
    auto& module = Plug(22);
    module.SetRequestFault(REQ_SAVE_EEPROM, RequestFault::AnswerZero);
    CUSB device(22);
    unsigned char bytes[4] = {1, 2, 3, 4};
    emu.ResetLog();
    EXPECT_FALSE(device.SaveSensorEEPROM(bytes, 0, 4));
    EXPECT_TRUE(Calls(CallKind::Write).empty());
    EXPECT_TRUE(LeftNothingOpen(device, emu));
}

TEST_F(SensorMemory, ShortReadStillCountsAsSuccess) {
    Plug(22);
    CUSB device(22);
    std::vector<unsigned char> read(64, 0xEE);
    emu.Faults().ShortRead(1, 10);
    EXPECT_TRUE(device.LoadSensorEEPROM(0, 64, read.data()));
    // The result stays true with 10 of 64 bytes delivered, so a caller must check bytesReturned to
    // notice a short read. The bytes from index 10 on keep their old content.
    EXPECT_EQ(device.bytesReturned, 10u);
    EXPECT_EQ(read[10], 0xEE);
}

TEST_F(SensorMemory, ReadBackFailureOfTheSecondVariantStillReportsTheWrite) {
    Plug(22);
    CUSB device(22);
    unsigned char bytes[4] = {1, 2, 3, 4};
    emu.Faults().FailCall(CallKind::Read, 1);
    EXPECT_TRUE(device.SaveSensorEEPROM_02C(bytes, 0, 4));
    EXPECT_TRUE(LeftNothingOpen(device, emu));
}

TEST_F(SensorMemory, DownloadAnnouncesTheSizeAndWritesItWhole) {
    auto& module = Plug(22);
    CUSB device(22);
    // 197121 bytes. The value field takes the upper two of the three low bytes (0x0302) and the
    // index field the lower two (0x0201), so the middle byte 02 travels in both.
    const unsigned int size = 0x00030201;  // low bytes 01 02 03
    std::vector<unsigned char> image(size);
    // Multiplying by 7 modulo 256 gives a pattern that repeats only after 256 bytes, so data
    // shifted by less than that would not compare equal.
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<unsigned char>(i * 7);
    emu.ResetLog();
    ASSERT_TRUE(device.DownLoadImage(image.data(), size));
    const auto sent = SentRequests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].request, REQ_DOWNLOAD_IMAGE);
    EXPECT_EQ(sent[0].value, 0x0302u);
    EXPECT_EQ(sent[0].index, 0x0201u);
    ASSERT_EQ(Calls(CallKind::Write).size(), 1u);
    EXPECT_EQ(Calls(CallKind::Write)[0].size, size);
    EXPECT_EQ(module.LastDownload(), std::vector<std::uint8_t>(image.begin(), image.end()));
}

}  // namespace
}  // namespace fpcard::testing
