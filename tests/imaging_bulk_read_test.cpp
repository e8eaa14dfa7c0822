// The bulk read primitives on an open device: one read per call (or per
// count), the 3000 ms bound of the timed read, and the device closed
// behind every one of them.

#include "support/EmulatedModule.h"
#include "support/ImagingReference.h"

namespace fpcard::testing {
namespace {

using emulator::CallKind;

// Fixture for the primitives alone, without a capture around them. Each primitive closes the
// device behind it, so a test that makes a second round calls OpenWith again first.
class BulkRead : public EmulatedModule {
protected:
    emulator::ModuleModel& module = Plug(22);
    CUSB device{22};

    // Opens the device as a capture does and queues `bytes` on the IN pipe.
    void OpenWith(const Bytes& bytes, unsigned char overlapped = 1) {
        device.overlappedRead = overlapped;
        ASSERT_TRUE(device.USBOn());
        module.QueueIn(bytes);
        // Opening makes driver calls of its own. Clearing the log here lets the tests count reads,
        // waits and events from one on.
        emu.ResetLog();
    }
};

TEST_F(BulkRead, SyncReadIOIssuesOneReadOfTheWholeLength) {
    const Bytes data = RandomBytes(4096, 1);
    OpenWith(data);
    Bytes buffer(4096);
    EXPECT_TRUE(device.SyncReadIO(buffer.data(), 512, 8, 1));
    EXPECT_EQ(buffer, data);
    const auto reads = Calls(CallKind::Read);
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0].size, 4096u);
    EXPECT_TRUE(reads[0].overlapped);
    // The wait is checked even though the data is already queued: the 3000 ms are the bound handed
    // to the wait, not time that passes.
    EXPECT_EQ(Calls(CallKind::Wait).at(0).milliseconds, 3000u);
    EXPECT_TRUE(LeftNothingOpen(device, emu));
}

TEST_F(BulkRead, ReadThatCompletesAtOnceNeverWaits) {
    emu.SetCompletion(emulator::Completion::Immediate);
    OpenWith(RandomBytes(256, 2));
    Bytes buffer(256);
    EXPECT_TRUE(device.SyncReadIO(buffer.data(), 256, 1, 1));
    EXPECT_TRUE(Calls(CallKind::Wait).empty());
    EXPECT_TRUE(LeftNothingOpen(device, emu));
}

TEST_F(BulkRead, PendingReadIsCancelledAfter3000Milliseconds) {
    OpenWith(RandomBytes(256, 3));
    // Taken before the read, because the device has given up its handles by the time the cancel is
    // compared with it.
    void* readPipe = device.readPipe;
    emu.Faults().PendRead(1);
    // The pattern shows that a cancelled read stored nothing: all 256 bytes must still be 0x5A
    // afterwards.
    Bytes buffer(256, 0x5A);
    EXPECT_FALSE(device.SyncReadIO(buffer.data(), 256, 1, 1));
    EXPECT_EQ(emu.ElapsedMs(), 3000u);
    const auto cancels = Calls(CallKind::Cancel);
    ASSERT_EQ(cancels.size(), 1u);
    EXPECT_EQ(cancels[0].handle, readPipe);
    EXPECT_EQ(buffer, Bytes(256, 0x5A));
    EXPECT_TRUE(LeftNothingOpen(device, emu));
}

TEST_F(BulkRead, ShortReadCountsAsComplete) {
    OpenWith(RandomBytes(512, 4));
    emu.Faults().ShortRead(1, 100);
    Bytes buffer(512, 0);
    EXPECT_TRUE(device.SyncReadIO(buffer.data(), 512, 1, 1));
    // Only bytes 0 to 99 arrive, so index 100 is the first one behind them and keeps its zero. The
    // call still reports success, so a true result does not prove that the buffer was filled.
    EXPECT_EQ(buffer[100], 0);
    EXPECT_TRUE(LeftNothingOpen(device, emu));
}

TEST_F(BulkRead, FailedReadsCloseTheDevice) {
    Bytes buffer(512);
    OpenWith({}, 0);  // nothing queued: a blocking read fails here
    EXPECT_FALSE(device.SyncReadIO(buffer.data(), 512, 1, 0));
    EXPECT_TRUE(LeftNothingOpen(device, emu));

    // The overlapped counterpart: the read call itself fails instead of staying pending, so there
    // is nothing to wait for and no Wait may appear in the log.
    OpenWith(Bytes(512, 1));
    emu.Faults().FailCall(CallKind::Read, 1);
    EXPECT_FALSE(device.SyncReadIO(buffer.data(), 512, 1, 1));
    EXPECT_TRUE(Calls(CallKind::Wait).empty());
    EXPECT_TRUE(LeftNothingOpen(device, emu));
}

TEST_F(BulkRead, GpifFrameUnpacksLinesOneTo292ReversedAndInverted) {
    // Runs the overlapped and the blocking read over different random frames (seeds 11 and 10), so
    // that neither pass can succeed on the pixels of the other.
    for (unsigned char timed : {1, 0}) {
        const Bytes frame = RandomBytes(GPIF_FRAME_SIZE, 10 + timed);
        OpenWith(frame, timed);
        Bytes buffer(GPIF_FRAME_SIZE);
        ASSERT_TRUE(device.GetGpifFrame(buffer.data(), timed));
        for (int r = 0; r < 292; ++r)
            for (int c = 0; c < 356; ++c)
                ASSERT_EQ(buffer[356 * r + c], GpifPixel(frame, r, c)) << "(" << r << ", " << c << ")";
        EXPECT_EQ(buffer[356 * 7 + 355], 255 - frame[130536 + 444 * 8 + 84]);
        EXPECT_EQ(Calls(CallKind::Read).size(), 1u);
        EXPECT_TRUE(LeftNothingOpen(device, emu));
    }
}

TEST_F(BulkRead, GpifDataKeepsOnlyTheLastOfItsReads) {
    const Bytes data = RandomBytes(300, 5);
    OpenWith(data);
    Bytes buffer(100);
    EXPECT_TRUE(device.GetGpifData(buffer.data(), 100, 1, 3));
    // Three reads of 100 bytes use up the 300 queued. Each goes to the start of the same buffer,
    // so only bytes 200 to 299 remain.
    EXPECT_EQ(buffer, Bytes(data.begin() + 200, data.end()));
    EXPECT_EQ(Calls(CallKind::Read).size(), 3u);
    // The three reads share one event; it is not created anew for each.
    EXPECT_EQ(Calls(CallKind::NewEvent).size(), 1u);
    EXPECT_TRUE(LeftNothingOpen(device, emu));

    OpenWith(data, 0);
    EXPECT_TRUE(device.GetGpifData(buffer.data(), 100, 0, 3));
    EXPECT_EQ(buffer, Bytes(data.begin() + 200, data.end()));
    EXPECT_TRUE(LeftNothingOpen(device, emu));
}

TEST_F(BulkRead, GpifDataHandsBackNothingOfAnEarlierReadPastAShortLastOne) {
    for (unsigned short timed : {1, 0}) {
        OpenWith(RandomBytes(300, 5), static_cast<unsigned char>(timed));
        // The third read brings 40 of its 100 bytes. Without clearing, positions 40 to 99 would
        // still hold bytes of the second read; they must be zero, and bytesReturned must count the
        // last read alone.
        emu.Faults().ShortRead(3, 40);
        Bytes buffer(100, 0x42);
        EXPECT_TRUE(device.GetGpifData(buffer.data(), 100, timed, 3));
        EXPECT_EQ(Bytes(buffer.begin() + 40, buffer.end()), Bytes(60, 0)) << "timed " << timed;
        EXPECT_EQ(device.bytesReturned, 40u);
        EXPECT_TRUE(LeftNothingOpen(device, emu));
        emu.Faults().Clear();
    }
}

TEST_F(BulkRead, GpifDataWithoutReadsLeavesTheBufferAlone) {
    OpenWith(RandomBytes(100, 6));
    Bytes buffer(100, 0x42);
    EXPECT_TRUE(device.GetGpifData(buffer.data(), 100, 1, 0));
    // A negative count behaves like zero: success, no read and an unchanged buffer.
    EXPECT_TRUE(device.GetGpifData(buffer.data(), 100, 1, -4));
    EXPECT_EQ(buffer, Bytes(100, 0x42));
    EXPECT_TRUE(Calls(CallKind::Read).empty());
    EXPECT_TRUE(LeftNothingOpen(device, emu));
}

TEST_F(BulkRead, GpifDataFailsOnATimedOutLaterRead) {
    OpenWith(RandomBytes(100, 7));  // enough for two reads only
    Bytes buffer(50, 0x42);
    EXPECT_FALSE(device.GetGpifData(buffer.data(), 50, 1, 3));
    // The first two reads succeed with 50 bytes each, yet none of their data reaches the caller
    // once the third times out.
    EXPECT_EQ(buffer, Bytes(50, 0x42));
    EXPECT_EQ(emu.ElapsedMs(), 3000u);
    EXPECT_TRUE(LeftNothingOpen(device, emu));
}

TEST_F(BulkRead, LengthsThatCannotBeReadFailWithoutAReadCall) {
    OpenWith(RandomBytes(100, 8));
    Bytes buffer(16);
    EXPECT_FALSE(device.SyncReadIO(buffer.data(), -1, 8, 1));
    // The product of the two factors is 2 to the 32nd, which would wrap to 0 in 32 bits; the
    // length has to be refused, not truncated. The call before it has a negative product, -8.
    EXPECT_FALSE(device.SyncReadIO(buffer.data(), 0x10000, 0x10000, 1));
    // Opened again so that the next call fails because of its length and not because the device is
    // closed.
    device.USBOn();
    EXPECT_FALSE(device.GetGpifData(buffer.data(), -16, 1, 1));
    EXPECT_TRUE(Calls(CallKind::Read).empty());
    EXPECT_TRUE(LeftNothingOpen(device, emu));
}

}  // namespace
}  // namespace fpcard::testing
