// FindExistingDevice: matching hardware IDs of the present devices.

#include "support/EmulatedModule.h"

#include <string>

namespace fpcard::testing {
namespace {

using emulator::CallKind;

// Runs FindExistingDevice against emulated device lists and checks the path it picks, its return
// value and what it leaves open. The device is usually built with code 16, which has no link, so a
// path found afterwards can come only from the scan. The scan opens the list, reads the hardware
// IDs of one device after another and keeps the path of the latest match. Its result tells whether
// the scan completed, not whether a module was found. Later tests fail single calls or distort the
// property sizes to show where the scan stops.
class Discovery : public EmulatedModule {
protected:
    // A module of `type` that enumerates with these hardware IDs.
    void PlugWithIds(std::uint8_t type, std::vector<std::string> ids) {
        emulator::ModuleConfig config;
        config.type = type;
        // With an empty list the module enumerates with IDs that fit its type: the tests below
        // plug type 5 with {} and get the CORVIN path.
        config.hardwareIds = std::move(ids);
        emu.AddModule(config);
    }
    std::string Discover() {
        CUSB device(16);
        EXPECT_TRUE(device.FindExistingDevice());
        EXPECT_TRUE(LeftNothingOpen(device, emu));
        return device.devicePath;
    }
};

struct IdCase {
    const char* name;
    std::vector<std::string> ids;
    const char* expected;  // device path, "" when nothing matches
};

void PrintTo(const IdCase& c, std::ostream* os) { *os << c.name; }

class HardwareIdMatching : public Discovery, public ::testing::WithParamInterface<IdCase> {};

TEST_P(HardwareIdMatching, SelectsTheLinkOfTheFirstMatchingString) {
    // The module type stays 22 in each row, so the expected path depends on the ID strings alone.
    PlugWithIds(22, GetParam().ids);
    EXPECT_EQ(Discover(), GetParam().expected);
}

// A row must match the whole string apart from letter case. The string ending in &REV_0100 is
// passed over and the plain one after it matches, and a composite device matches with its &MI_01
// part but not without it.
INSTANTIATE_TEST_SUITE_P(
    Rows, HardwareIdMatching,
    ::testing::Values(
        IdCase{"Plain", {"USB\\VID_7D3E&PID_4E1E"}, "\\\\.\\NAVIK"},
        IdCase{"LowerCase", {"usb\\vid_7d3e&pid_4e1e"}, "\\\\.\\NAVIK"},
        IdCase{"RevisionFirstThenPlain", {"USB\\VID_7D3E&PID_4E1E&REV_0100", "USB\\VID_7D3E&PID_4E1E"}, "\\\\.\\NAVIK"},
        IdCase{"FirstMatchingStringDecides", {"USB\\VID_7D3E&PID_4E10", "USB\\VID_7D3E&PID_4E1E"}, "\\\\.\\CORVIN"},
        IdCase{"InterfaceRow", {"USB\\VID_7D3E&PID_4E13&MI_01"}, "\\\\.\\QUINTREL"},
        IdCase{"CompositeParentMatchesNothing", {"USB\\VID_7D3E&PID_4E13"}, ""},
        IdCase{"OtherVendorRow", {"USB\\VID_5B27&PID_0C4D"}, "\\\\.\\QUINTREL"},
        IdCase{"Unknown", {"USB\\VID_1234&PID_5678"}, ""}),
    [](const auto& info) { return info.param.name; });

TEST_F(Discovery, LastMatchingDeviceWinsAndAForeignOneAfterItClearsNothing) {
    PlugWithIds(5, {});
    PlugWithIds(22, {});
    emu.AddForeignDevice({"PCI\\VEN_8086&DEV_1234"});
    emu.AddForeignDevice({});  // a device without hardware IDs is skipped
    // Devices are scanned in the order they were added, so the type 22 match replaces the CORVIN
    // path of the type 5 module.
    EXPECT_EQ(Discover(), "\\\\.\\NAVIK");
}

TEST_F(Discovery, NothingPresentGivesTrueAndClearsAnEarlierPath) {
    emu.AddForeignDevice({"ACPI\\PNP0A03"});
    CUSB device(22);
    // True although nothing matches: callers must look at devicePath to learn whether a module is
    // present.
    EXPECT_TRUE(device.FindExistingDevice());
    EXPECT_STREQ(device.devicePath, "");
    EXPECT_STREQ(device.readPipePath, "\\\\.\\NAVIK\\86");  // the caller rebuilds the pipe paths
}

TEST_F(Discovery, ListIsAskedForPresentDevicesOfAllClassesAndDestroyed) {
    Plug(22);
    emu.ResetLog();
    Discover();
    const auto opens = Calls(CallKind::DeviceListOpen);
    ASSERT_EQ(opens.size(), 1u);
    // 6 combines the present-devices flag (2) with the all-classes flag (4), as in SetupAPI.
    EXPECT_EQ(opens[0].flags, 6u);
    EXPECT_EQ(Calls(CallKind::DeviceListClose).size(), 1u);
}

TEST_F(Discovery, LongPropertyIsReadAfterOneReallocation) {
    std::vector<std::string> ids;
    // Each string has 30 characters and a terminator, so twelve take 372 bytes. The matching ID
    // starts beyond the first 260-byte buffer and is found only if the list is read again in full.
    for (int i = 0; i < 12; ++i) ids.push_back("USB\\VID_0000&PID_00" + std::to_string(10 + i) + "&REV_0001");
    ids.push_back("USB\\VID_7D3E&PID_4E21");
    PlugWithIds(31, ids);
    emu.ResetLog();
    EXPECT_EQ(Discover(), "\\\\.\\TOLMARDE");
    const auto reads = Calls(CallKind::DeviceListProperty);
    ASSERT_EQ(reads.size(), 2u);
    EXPECT_EQ(reads[0].size, 260u);
    EXPECT_GT(reads[1].size, 260u);
}

TEST_F(Discovery, OverstatedPropertySizeIsNotWalkedPastTheBuffer) {
    // The list fills the 260-byte buffer with no terminator and reports
    // more: the walk must stop at the buffer's end (AddressSanitizer watches).
    emu.AddForeignDevice({"unused"});
    emu.SetLastDeviceRawProperty(std::vector<std::uint8_t>(260, 'X'), 4000);
    // This module comes after the malformed list, so finding it shows that the scan went on to the
    // next device.
    PlugWithIds(22, {});
    EXPECT_EQ(Discover(), "\\\\.\\NAVIK");
}

TEST(DiscoveryLimits, PropertyLargerThan64KiBEndsTheScanAsFailed) {
    // A hardware-ID list comes nowhere near 64 KiB; a service that reports
    // more is not believed, and nothing that large is allocated.
    for (const std::size_t size : {std::size_t{65536}, std::size_t{65537}, std::size_t{1} << 20}) {
        emulator::Emulator emu;
        std::vector<std::uint8_t> list(size, 'X');
        // Two zero bytes end a list of strings, which makes the rest one long string that matches
        // no row.
        list[size - 2] = list[size - 1] = 0;
        emu.AddForeignDevice({"unused"});
        emu.SetLastDeviceRawProperty(list, static_cast<std::uint32_t>(size));
        emulator::ModuleConfig config;
        config.type = 22;
        emu.AddModule(config);
        CUSB device(16);
        emu.ResetLog();
        const bool believed = size <= 65536;
        EXPECT_EQ(device.FindExistingDevice(), believed) << size;
        // A refused size ends the scan before it reaches the module added second, so the path
        // stays empty.
        EXPECT_STREQ(device.devicePath, believed ? "\\\\.\\NAVIK" : "") << size;
        for (const auto& alloc : emu.LogOf(CallKind::Alloc)) EXPECT_LE(alloc.size, 65536u) << size;
        EXPECT_TRUE(LeftNothingOpen(device, emu));
    }
}

struct ScanFailure {
    const char* name;
    CallKind kind;
    bool expectedResult;
    std::uint32_t error = 31;  // the failed call's last error
};

void PrintTo(const ScanFailure& c, std::ostream* os) { *os << c.name; }

class ScanFailures : public Discovery, public ::testing::WithParamInterface<ScanFailure> {};

TEST_P(ScanFailures, EndCleanly) {
    Plug(22);
    CUSB device(16);
    emu.ResetLog();
    // The ordinal counts calls of the given kind, so 1 fails the first such call of the scan.
    emu.Faults().FailCall(GetParam().kind, 1, GetParam().error);
    EXPECT_EQ(device.FindExistingDevice(), GetParam().expectedResult);
    EXPECT_TRUE(LeftNothingOpen(device, emu));
}

INSTANTIATE_TEST_SUITE_P(
    Calls, ScanFailures,
    ::testing::Values(ScanFailure{"ListUnavailable", CallKind::DeviceListOpen, false},
                      ScanFailure{"EnumerationEnds", CallKind::DeviceListEnum, true},  // counts as complete
                      ScanFailure{"PropertyReadFails", CallKind::DeviceListProperty, false},
                      // "Too small" without a larger size would ask the same for ever.
                      ScanFailure{"TooSmallWithoutALargerSize", CallKind::DeviceListProperty, false, 122},
                      ScanFailure{"BufferCannotBeHad", CallKind::Alloc, false}),
    [](const auto& info) { return info.param.name; });

TEST_F(Discovery, FailedPropertyReadKeepsAnEarlierMatchOfTheSameScan) {
    PlugWithIds(5, {});
    PlugWithIds(22, {});
    CUSB device(16);
    emu.ResetLog();
    // Each module's ID list fits in one read, so the second read belongs to the type 22 module.
    // The CORVIN match of the first is already stored by then, which means a path that is set does
    // not prove a complete scan.
    emu.Faults().FailCall(CallKind::DeviceListProperty, 2);
    EXPECT_FALSE(device.FindExistingDevice());
    EXPECT_STREQ(device.devicePath, "\\\\.\\CORVIN");
    EXPECT_TRUE(LeftNothingOpen(device, emu));
}

}  // namespace
}  // namespace fpcard::testing
