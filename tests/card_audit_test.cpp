// The order in which the reader transports release what they hold: a reply
// that arrived closes the event before the device; a failed exchange
// closes the device first (after CancelIo when the wait ran out).

#include "support/CardReader.h"

#include <algorithm>
#include <deque>
#include <functional>

namespace fpcard::testing {
namespace {

using emulator::CallKind;
using emulator::CallRecord;

// Runs one reader exchange per case and reads from the emulator's call log whether the event or a
// device handle was closed first. Each case has its own emulator and module, sets up its condition
// through arrange, and calls RFFunction at level 2 or B_RFFunction at level 1. The return value,
// the closing order and the absence of leftover handles are then checked.
enum class EventClosed { BeforeDevice, AfterDevice };

// The result and the order are separate expectations: the envelope with count 511 fails, yet the
// event is closed first because a reply did arrive.
struct ReleaseCase {
    const char* what;
    std::uint8_t level;
    std::function<void(emulator::Emulator&, emulator::ReaderModel&)> arrange;
    bool result;
    EventClosed order;
};

TEST(CardTransportRelease, ClosesEventAndDeviceInTheOrderOfTheOutcome) {
    const auto bigEnvelope = [](emulator::Emulator&, emulator::ReaderModel& reader) {
        Bytes block(512);
        // The count is stored low byte first: 0xFF + 0x01 * 256 = 511. A 512-byte block has only
        // 510 bytes left after the two count bytes, so the envelope cannot be valid.
        block[0] = 0xFF;  // K = 511
        block[1] = 0x01;
        reader.QueueRawAnswer(block);
    };
    const ReleaseCase cases[] = {
        {"reply received", 2, [](emulator::Emulator&, emulator::ReaderModel&) {}, true, EventClosed::BeforeDevice},
        {"envelope received", 1, [](emulator::Emulator&, emulator::ReaderModel&) {}, true, EventClosed::BeforeDevice},
        {"reply completed at once", 2,
         [](emulator::Emulator& e, emulator::ReaderModel&) { e.SetCompletion(emulator::Completion::Immediate); }, true,
         EventClosed::BeforeDevice},
        {"envelope count 511", 1, bigEnvelope, false, EventClosed::BeforeDevice},
        {"reply never comes", 2, [](emulator::Emulator&, emulator::ReaderModel& r) { r.SetSilent(true); }, false,
         EventClosed::AfterDevice},
        {"write fails", 2, [](emulator::Emulator& e, emulator::ReaderModel&) { e.Faults().FailCall(CallKind::Write, 1); },
         false, EventClosed::AfterDevice},
    };
    for (const ReleaseCase& c : cases) {
        emulator::Emulator local;
        emulator::ModuleConfig config;
        config.type = 18;
        config.protocolLevel = c.level;
        emulator::ModuleModel& module = local.AddModule(config);
        CUSB device(18);
        unsigned char answer[4] = {};
        ASSERT_TRUE(device.Init(0, answer));
        // Drops what Init logged, so that the log shows the exchange alone. The arrange call
        // follows Init so that its faults hit the exchange and not the opening.
        local.ResetLog();
        c.arrange(local, module.Reader());

        // The second byte follows the level, and the check byte equals the single data byte 0xD0.
        // Only the first 6 bytes are passed as the frame.
        unsigned char frame[512] = {0x02, static_cast<unsigned char>(c.level >= 2 ? 0x16 : 0x00), 0x01, 0xD0, 0xD0, 0x03};
        unsigned char reply[512] = {};
        unsigned short length = 0;
        const bool result = c.level >= 2 ? device.RFFunction(frame, 6, reply, &length, 0)
                                         : device.B_RFFunction(frame, 6, reply, &length, 0);
        EXPECT_EQ(result, c.result) << c.what;

        const auto events = local.LogOf(CallKind::NewEvent);
        // Exactly one event must exist, because its handle is what tells its close from the device
        // closes below.
        ASSERT_EQ(events.size(), 1u) << c.what;
        const std::deque<CallRecord>& log = local.Log();
        const auto isClose = [](const CallRecord& call) { return call.kind == CallKind::Close; };
        const auto eventClose = std::find_if(log.begin(), log.end(), [&](const CallRecord& call) {
            return isClose(call) && call.handle == events[0].handle;
        });
        // Any close of another handle counts as a device close, and the first one is what fixes
        // the order.
        const auto firstDeviceClose = std::find_if(log.begin(), log.end(), [&](const CallRecord& call) {
            return isClose(call) && call.handle != events[0].handle;
        });
        ASSERT_NE(eventClose, log.end()) << c.what;
        ASSERT_NE(firstDeviceClose, log.end()) << c.what;
        // Deque iterators compare by position, so the smaller one is the earlier call. The asserts
        // above keep a missing close, which would be end(), out of this comparison.
        EXPECT_EQ(eventClose < firstDeviceClose, c.order == EventClosed::BeforeDevice) << c.what;
        // The cancel order is checked only if a cancel was logged, so a failed exchange without
        // one still passes.
        if (c.order == EventClosed::AfterDevice && !local.LogOf(CallKind::Cancel).empty()) {
            const auto cancel = std::find_if(log.begin(), log.end(),
                                             [](const CallRecord& call) { return call.kind == CallKind::Cancel; });
            EXPECT_LT(cancel, firstDeviceClose) << c.what;
        }
        EXPECT_TRUE(LeftNothingOpen(device, local)) << c.what;
    }
}

}  // namespace
}  // namespace fpcard::testing
