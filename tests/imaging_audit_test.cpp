// Order of the clean-up calls of the bulk read primitives.

#include "support/EmulatedModule.h"
#include "support/ForwardingDriver.h"
#include "support/ImagingCapture.h"
#include "support/ImagingReference.h"

#include <functional>

namespace fpcard::testing {
namespace {

using emulator::CallKind;

class BulkReadCleanUp : public EmulatedModule {
protected:
    emulator::ModuleModel& module = Plug(22);
    CUSB device{22};

    void Open() {
        device.overlappedRead = 1;
        ASSERT_TRUE(device.USBOn());
        module.QueueIn(RandomBytes(GPIF_FRAME_SIZE, 1));
        emu.ResetLog();
    }

    // The three primitives, each with a timed read into `buffer`.
    std::vector<std::pair<const char*, std::function<bool()>>> TimedPrimitives(Bytes& buffer) {
        return {
            {"SyncReadIO", [&] { return device.SyncReadIO(buffer.data(), 512, 8, 1); }},
            {"GetGpifFrame", [&] { return device.GetGpifFrame(buffer.data(), 1); }},
            {"GetGpifData", [&] { return device.GetGpifData(buffer.data(), 100, 1, 2); }},
        };
    }

    // The handles closed, in order.
    std::vector<void*> Closed() const {
        std::vector<void*> handles;
        for (const auto& call : Calls(CallKind::Close)) handles.push_back(call.handle);
        return handles;
    }
};

// A timed read that fails outright (no pending read to cancel) closes its
// event first and the device after it.
TEST_F(BulkReadCleanUp, ReadThatFailsAtOnceClosesTheEventBeforeTheDevice) {
    Bytes buffer(GPIF_FRAME_SIZE);
    const auto reads = TimedPrimitives(buffer);
    for (const auto& [name, read] : reads) {
        Open();
        const std::vector<void*> deviceHandles{device.deviceHandle, device.readPipe, device.writePipe};
        emu.Faults().Clear();
        emu.Faults().FailCall(CallKind::Read, 1);
        EXPECT_FALSE(read()) << name;
        const auto events = Calls(CallKind::NewEvent);
        ASSERT_EQ(events.size(), 1u) << name;
        const std::vector<void*> closed = Closed();
        ASSERT_EQ(closed.size(), 4u) << name;
        EXPECT_EQ(closed[0], events[0].handle) << name;
        EXPECT_EQ(std::vector<void*>(closed.begin() + 1, closed.end()), deviceHandles) << name;
        EXPECT_TRUE(Calls(CallKind::Cancel).empty()) << name;
        EXPECT_TRUE(LeftNothingOpen(device, emu)) << name;
    }
}

// A pending read that cannot be cancelled is ended by closing its pipe
// before the call returns: the asynchronous record it writes into lives
// only as long as the call (AddressSanitizer sees a late write).
TEST_F(BulkReadCleanUp, PendingReadThatCannotBeCancelledIsEndedByClosingItsPipeFirst) {
    Bytes buffer(GPIF_FRAME_SIZE);
    Open();
    void* readPipe = device.readPipe;
    emu.Faults().PendRead(1);
    emu.Faults().FailCall(CallKind::Cancel, 1);
    EXPECT_FALSE(device.SyncReadIO(buffer.data(), 512, 8, 1));
    const std::vector<void*> closed = Closed();
    ASSERT_FALSE(closed.empty());
    EXPECT_EQ(closed[0], readPipe);
    EXPECT_EQ(closed.size(), 4u);
    EXPECT_TRUE(LeftNothingOpen(device, emu));
}

// A timed read whose event is signalled but whose transfer ended in an
// error (the module unplugged in the middle, a stalled pipe, a cancel) is
// a failed read: the primitive and the capture around it fail and leave
// nothing open.
TEST_F(BulkReadCleanUp, TransferThatEndedInAnErrorFailsAlthoughItsEventIsSignalled) {
    Bytes buffer(EXT_IMAGE_MAX_SIZE);
    const auto reads = TimedPrimitives(buffer);
    for (const std::uintptr_t error : {platform::kErrorGenFailure, platform::kErrorOperationAborted}) {
        for (const auto& [name, read] : reads) {
            Open();
            FailingTransfers transfers(error);
            EXPECT_FALSE(read()) << name << " " << error;
            EXPECT_FALSE(Calls(CallKind::Wait).empty()) << name;
            EXPECT_TRUE(LeftNothingOpen(device, emu)) << name;
        }
        for (const CaptureOp op : {CaptureOp::Full, CaptureOp::Mini, CaptureOp::Small}) {
            for (const std::uint8_t type : {20, 22}) {
                module.Sensor().SetReportedType(type);
                emu.ResetLog();
                FailingTransfers transfers(error);
                EXPECT_FALSE(RunCapture(device, op, buffer.data())) << CaptureOpName(op) << " type " << int{type};
                EXPECT_TRUE(LeftNothingOpen(device, emu)) << CaptureOpName(op);
            }
        }
    }
}

}  // namespace
}  // namespace fpcard::testing
