/*
 * Replays an operation against a new emulator for each recorded call, so one fault cannot affect
 * the next run. Every run repeats arrange, makeDevice and ResetLog in the same order, which lets a
 * kind and ordinal from the first run name the same call later.
 */
#include "support/FaultSweep.h"

#include "support/EmulatedModule.h"

#include <gtest/gtest.h>

namespace fpcard::testing {

using emulator::CallKind;
using emulator::CallRecord;

bool ToleratedEverywhere(const CallRecord& call) {
    return call.kind == CallKind::Close || call.kind == CallKind::Cancel || call.kind == CallKind::Pause ||
           call.kind == CallKind::DeviceListClose ||
           (call.kind == CallKind::Control && call.code == IOCTL_GET_DEVICE_DESCRIPTOR);
}

void RunFaultSweep(const SweptOperation& op) {
    std::vector<CallRecord> calls;
    {
        emulator::Emulator emu;
        op.arrange(emu);
        CUSB device = op.makeDevice();
        emu.ResetLog();
        // Returns from the sweep at once, as a failing operation gives no usable call list.
        ASSERT_TRUE(op.run(device)) << op.name << " fails even without a fault";
        EXPECT_TRUE(LeftNothingOpen(device, emu)) << op.name;
        // A full log may have dropped the first calls, which then go unswept.
        ASSERT_LT(emu.Log().size(), emulator::kCallLogKept) << op.name << " makes more calls than the log keeps";
        // Copied because the log goes away with this scope's emulator.
        calls.assign(emu.Log().begin(), emu.Log().end());
    }
    for (const CallRecord& call : calls) {
        if (call.kind == CallKind::Free) continue;  // cannot fail
        emulator::Emulator emu;
        op.arrange(emu);
        CUSB device = op.makeDevice();
        emu.ResetLog();
        // Armed only after makeDevice, so the fault hits the operation and not its setup.
        emu.Faults().FailCall(call.kind, call.ordinal);
        const bool succeeded = op.run(device);
        const bool tolerated = ToleratedEverywhere(call) || (op.tolerated && op.tolerated(call));
        const std::string where = op.name + " with " + emulator::CallKindName(call.kind) + " #" +
                                  std::to_string(call.ordinal) + " failed";
        // A tolerated fault may end either way, but the check for open resources still applies.
        if (!tolerated) {
            EXPECT_FALSE(succeeded) << where << " still reports success";
        }
        EXPECT_TRUE(LeftNothingOpen(device, emu)) << where;
    }
}

}  // namespace fpcard::testing
