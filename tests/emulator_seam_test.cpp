// The emulator at the seam: what its USB transport and its seam-level
// layer add to the driver-shaped calls, and the bounds of what it records.

#include <fpcard/CUSB.h>
#include <fpcard/backend/Driver.h>
#include <fpcard/emulator/Emulator.h>
#include <fpcard/emulator/Reader.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace fpcard::testing {
namespace {

using namespace fpcard::platform;

// Calls the driver interface directly, mostly without CUSB in between, to pin how the emulator
// behaves as a platform. The pipe tests start an overlapped read, let it stay pending, and then
// end it by unplugging or cancelling while watching the status record and the count of open
// transfers. Other tests cover the device list, opening modules under custom IDs, the fill of
// allocated memory and the limits of the logs. Tests that open a pipe finish with ClosePipe, which
// also checks that no resource is left over.
class EmulatorSeam : public ::testing::Test {
protected:
    emulator::Emulator emu;
    // Must stay declared after emu: members are initialised in declaration order, and the active
    // driver has to be looked up while the emulator exists.
    Driver& driver = ActiveDriver();

    // The IN pipe of a NAVIK module, opened for overlapped reads, and an event.
    void OpenPipe() {
        emulator::ModuleConfig config;
        config.type = 22;
        emu.AddModule(config);
        pipe = driver.Open("\\\\.\\NAVIK\\86", kGenericRead | kGenericWrite, 0, kOpenExisting, kFlagOverlapped);
        ASSERT_TRUE(IsOpen(pipe));
        event = driver.NewEvent(false, false);
        // Ties the reads to the event, so that Wait on it reports when a pending read ends.
        async.event = event;
    }
    void ClosePipe() {
        driver.Close(event);
        driver.Close(pipe);
        EXPECT_TRUE(emu.Resources().Clean());
    }

    Handle pipe = nullptr;
    Handle event = nullptr;
    AsyncRecord async{};
    std::uint8_t buffer[64] = {};
};

TEST_F(EmulatorSeam, ReadPendingWhenTheModuleIsUnpluggedEndsWithNoDevice) {
    OpenPipe();
    std::uint32_t n = 0;
    ASSERT_FALSE(driver.Read(pipe, buffer, sizeof buffer, &n, &async));
    // False together with this error means that the read was started and is still running, not
    // that it failed.
    ASSERT_EQ(driver.LastError(), kErrorIoPending);
    EXPECT_EQ(emu.Resources().transfers, 1);
    emu.UnplugAll();
    // The unplugging itself signals the event; otherwise this wait would end with a timeout. The
    // status and a byte count of 0 are then found in the async record.
    EXPECT_EQ(driver.Wait(event, 3000), kWaitObject0);
    EXPECT_EQ(async.internal, kErrorDeviceNotConnected);
    EXPECT_EQ(async.internalHigh, 0u);
    ClosePipe();
}

TEST_F(EmulatorSeam, CancelledReadsHoldStatus995) {
    OpenPipe();
    std::uint32_t n = 0;
    // The first pass leaves the read pending because the module has nothing to send, the second
    // because of the injected fault. Cancelling must end both in the same way.
    for (bool held : {false, true}) {
        if (held) emu.Faults().PendRead(2);  // the second read stays pending at the seam
        // Clears the status left by the first pass, which would otherwise satisfy the check in the
        // second.
        async.internal = 0;
        ASSERT_FALSE(driver.Read(pipe, buffer, sizeof buffer, &n, &async));
        EXPECT_EQ(driver.Wait(event, 3000), kWaitTimeout);
        ASSERT_TRUE(driver.Cancel(pipe));
        EXPECT_EQ(async.internal, kErrorOperationAborted) << held;
        EXPECT_EQ(emu.Resources().transfers, 0) << held;
    }
    // Two waits that each time out after 3000 ms, counted on the emulated clock.
    EXPECT_EQ(emu.ElapsedMs(), 6000u);
    ClosePipe();
}

TEST_F(EmulatorSeam, ListedDevicesSayWhereTheySit) {
    emu.AddForeignDevice({"PCI\\VEN_8086&DEV_1234"});
    emu.AddModule();
    Handle list = driver.DeviceListOpen(kListPresent | kListAllClasses);
    DeviceInfoRecord record{};
    // The record states its own size before the call, as SetupAPI requires of its device records.
    record.size = sizeof record;
    // Index 1 is the module, the second device added, hence port 2 in the location.
    ASSERT_TRUE(driver.DeviceListEnum(list, 1, &record));
    char location[32] = {};
    std::uint32_t size = 0;
    ASSERT_TRUE(driver.DeviceListProperty(list, &record, kPropertyLocation, reinterpret_cast<std::uint8_t*>(location),
                                          sizeof location, &size));
    EXPECT_STREQ(location, "bus 1 port 2");
    // The size includes the terminator: 12 characters and a zero byte make 13.
    EXPECT_EQ(size, sizeof("bus 1 port 2"));
    driver.DeviceListClose(list);
}

TEST_F(EmulatorSeam, EmptyRawPropertyIsAnEmptyList) {
    emu.AddForeignDevice({"unused"});
    emu.SetLastDeviceRawProperty({}, 0);  // no bytes at all (UndefinedBehaviorSanitizer watches the copy)
    emu.AddModule();
    CUSB device(16);
    EXPECT_TRUE(device.FindExistingDevice());
    EXPECT_STREQ(device.devicePath, "\\\\.\\NAVIK");
    EXPECT_TRUE(emu.Resources().Clean());
}

TEST_F(EmulatorSeam, ModulesOpenUnderTheHardwareIdsTheyEnumerateWith) {
    struct Case {
        std::uint8_t type;
        std::vector<std::string> ids;
    } cases[] = {
        {22, {"usb\\vid_7d3e&pid_4e1e"}},
        {1, {"USB\\VID_7D3E&PID_4E13&MI_01"}},
        {1, {"usb\\vid_7d3e&pid_4e13&mi_01"}},  // the interface an ID names, whatever its case
    };
    for (const Case& c : cases) {
        // While this emulator lives, CUSB's calls reach it and not the fixture's, which has no
        // modules. A new one for each case keeps the earlier module out of the scan.
        emulator::Emulator own;
        emulator::ModuleConfig config;
        config.type = c.type;
        config.hardwareIds = c.ids;
        own.AddModule(config);
        CUSB device(16);
        unsigned char reply[4] = {};
        // Code 16 gives no path, so Init has to discover the module by its IDs and then open it.
        // This fails if the two steps treat the IDs differently.
        EXPECT_TRUE(device.Init(0, reply)) << c.ids[0];
        EXPECT_EQ(reply[0], c.type) << c.ids[0];
        EXPECT_TRUE(own.Resources().Clean()) << c.ids[0];
    }
}

TEST_F(EmulatorSeam, MemoryNotAskedToBeZeroedHoldsAPattern) {
    for (bool zero : {false, true}) {
        auto* block = static_cast<std::uint8_t*>(driver.Alloc(32, zero));
        ASSERT_NE(block, nullptr);
        // The nonzero fill makes code that wrongly relies on zeroed memory show up in tests.
        EXPECT_EQ(std::vector<std::uint8_t>(block, block + 32), std::vector<std::uint8_t>(32, zero ? 0x00 : 0xA5));
        driver.Free(block);
    }
}

// A long-lived emulator keeps the most recent calls, setup packets and
// reader frames, oldest first, and drops what is older; the call ordinals
// that faults aim at go on counting past the dropped calls.
TEST_F(EmulatorSeam, EachLogKeepsItsMostRecentEntries) {
    constexpr std::size_t kPast = 5;
    for (std::size_t i = 0; i < emulator::kCallLogKept + kPast; ++i) driver.Pause(0);
    ASSERT_EQ(emu.Log().size(), emulator::kCallLogKept);
    // Ordinals start at 1, so after five dropped calls the oldest one kept has ordinal 6.
    EXPECT_EQ(emu.Log().front().ordinal, static_cast<int>(kPast + 1));
    EXPECT_EQ(emu.Log().back().ordinal, static_cast<int>(emulator::kCallLogKept + kPast));
    // Ordinals are counted per kind: the pauses before do not matter, and 1 means the first
    // NewEvent.
    emu.Faults().FailCall(emulator::CallKind::NewEvent, 1);
    EXPECT_EQ(driver.NewEvent(false, false), nullptr);
    EXPECT_TRUE(emu.Log().back().injected);
    EXPECT_EQ(emu.Log().size(), emulator::kCallLogKept);

    emulator::ModuleConfig config;
    config.type = 24;
    emulator::ModuleModel& module = emu.AddModule(config);
    module.Reader().SetSilent(true);  // no answers pile up on the IN pipe
    const std::uint8_t frame[6] = {0x02, 0x16, 0x01, 0xD0, 0xC6, 0x03};
    // Running past the larger of the two limits makes both logs drop entries.
    for (std::size_t i = 0; i < std::max(emulator::kRequestLogKept, emulator::kExchangeLogKept) + kPast; ++i) {
        // The counter travels in the packet's value and index, which lets the checks below tell
        // which packets were kept.
        const auto at = static_cast<std::uint16_t>(i);
        ASSERT_TRUE(module.Control({0xC0, 0xCC, at, at, 4}));
        ASSERT_TRUE(module.BulkOut(emulator::kOutEndpoint, frame, sizeof frame));
    }
    const std::size_t sent = std::max(emulator::kRequestLogKept, emulator::kExchangeLogKept) + kPast;
    ASSERT_EQ(module.Requests().size(), emulator::kRequestLogKept);
    // Counting starts at 0 here: with a limit of 100 for both logs, 105 packets would be sent and
    // values 5 to 104 kept.
    EXPECT_EQ(module.Requests().front().value, sent - emulator::kRequestLogKept);
    EXPECT_EQ(module.Requests().back().value, sent - 1);
    ASSERT_EQ(module.Reader().Exchanges().size(), emulator::kExchangeLogKept);
    EXPECT_EQ(module.Reader().Exchanges().front().index, sent - emulator::kExchangeLogKept);
    EXPECT_EQ(module.Reader().Exchanges().back().index, sent - 1);
    EXPECT_EQ(module.Reader().Exchanges().back().block, std::vector<std::uint8_t>(frame, frame + sizeof frame));
}

}  // namespace
}  // namespace fpcard::testing
