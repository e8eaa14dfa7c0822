// USBOn and USBOff: the three opens, their flags, rediscovery and closing.

#include "support/EmulatedModule.h"

#include "platform/Platform.h"

namespace fpcard::testing {
namespace {

using emulator::CallKind;

class Connection : public EmulatedModule {};

TEST_F(Connection, OpensControlDeviceAndBothPipesWithTheDriverFlags) {
    Plug(22);
    CUSB device(22);
    emu.ResetLog();
    device.overlappedRead = 1;
    ASSERT_TRUE(device.USBOn());
    const auto opens = Calls(CallKind::Open);
    ASSERT_EQ(opens.size(), 3u);
    EXPECT_EQ(opens[0].path, "\\\\.\\NAVIK");
    EXPECT_EQ(opens[1].path, "\\\\.\\NAVIK\\86");
    EXPECT_EQ(opens[2].path, "\\\\.\\NAVIK\\02");
    for (const auto& open : opens) {
        EXPECT_EQ(open.access, platform::kGenericRead | platform::kGenericWrite);
        EXPECT_EQ(open.share, 0u);
        EXPECT_EQ(open.disposition, platform::kOpenExisting);
    }
    EXPECT_EQ(opens[0].flags, 0u);
    EXPECT_EQ(opens[1].flags, platform::kFlagOverlapped);
    EXPECT_EQ(opens[2].flags, 0u);

    // The descriptor is fetched on every open.
    const auto controls = Calls(CallKind::Control);
    ASSERT_EQ(controls.size(), 1u);
    EXPECT_EQ(controls[0].code, IOCTL_GET_DEVICE_DESCRIPTOR);
    EXPECT_EQ(device.deviceDescriptor[0], 18);
    EXPECT_EQ(device.deviceDescriptor[1], 1);

    EXPECT_TRUE(device.USBOff());
    EXPECT_TRUE(LeftNothingOpen(device, emu));
}

struct FlagCase {
    int type;
    unsigned char overlappedRead;
    std::uint32_t readFlags;
};

void PrintTo(const FlagCase& c, std::ostream* os) {
    *os << "type " << c.type << " overlappedRead " << int(c.overlappedRead);
}

class ReadPipeFlags : public EmulatedModule, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(ReadPipeFlags, OverlappedOnlyForCapableLinksWhenAskedWithOne) {
    const FlagCase& c = GetParam();
    Plug(static_cast<std::uint8_t>(c.type));
    CUSB device(c.type);
    emu.ResetLog();
    device.overlappedRead = c.overlappedRead;
    ASSERT_TRUE(device.USBOn());
    EXPECT_EQ(Calls(CallKind::Open)[1].flags, c.readFlags);
    device.USBOff();
}

INSTANTIATE_TEST_SUITE_P(Links, ReadPipeFlags,
                         ::testing::Values(FlagCase{18, 1, platform::kFlagOverlapped}, FlagCase{18, 0, 0},
                                           FlagCase{18, 2, 0}, FlagCase{14, 1, 0}, FlagCase{21, 1, 0},
                                           FlagCase{8, 1, 0}, FlagCase{30, 1, platform::kFlagOverlapped}));

TEST_F(Connection, FailedOpenLeavesHandlesForTheClosingUSBOff) {
    Plug(22);
    CUSB device(22);
    emu.Faults().FailCall(CallKind::Open, 3);  // the OUT pipe
    EXPECT_FALSE(device.USBOn());
    EXPECT_TRUE(platform::IsOpen(device.deviceHandle));
    EXPECT_TRUE(platform::IsOpen(device.readPipe));
    EXPECT_EQ(device.writePipe, platform::InvalidHandle());
    device.USBOff();
    EXPECT_TRUE(LeftNothingOpen(device, emu));
}

TEST_F(Connection, USBOffOnClosedHandlesChangesNothing) {
    CUSB device(22);
    emu.ResetLog();
    EXPECT_TRUE(device.USBOff());
    EXPECT_TRUE(device.USBOff());
    EXPECT_TRUE(Calls(CallKind::Close).empty());
}

TEST_F(Connection, WithoutAModuleEachCallDiscoversAgainAndFails) {
    CUSB device(16);
    emu.ResetLog();
    EXPECT_FALSE(device.SetLED(true));
    EXPECT_EQ(Calls(CallKind::DeviceListOpen).size(), 1u);
    EXPECT_STREQ(device.readPipePath, "\\81");
    EXPECT_STREQ(device.writePipePath, "\\02");
    EXPECT_FALSE(device.SetLED(true));
    EXPECT_EQ(Calls(CallKind::DeviceListOpen).size(), 2u);
    EXPECT_TRUE(LeftNothingOpen(device, emu));

    // Plugged in later, the module is found by the next operation.
    Plug(5);
    EXPECT_TRUE(device.SetLED(true));
    EXPECT_STREQ(device.readPipePath, "\\\\.\\CORVIN\\81");
}

TEST_F(Connection, ABoundObjectNeverRediscovers) {
    Plug(5);
    Plug(22);
    CUSB device(5);
    emu.ResetLog();
    EXPECT_TRUE(device.SetLED(true));
    EXPECT_TRUE(Calls(CallKind::DeviceListOpen).empty());
    EXPECT_STREQ(device.devicePath, "\\\\.\\CORVIN");
}

TEST_F(Connection, FailedDiscoveryInsideUSBOnTouchesNoHandle) {
    CUSB device(16);
    emu.SetDeviceListAvailable(false);
    emu.ResetLog();
    EXPECT_FALSE(device.USBOn());
    EXPECT_TRUE(Calls(CallKind::Open).empty());
    EXPECT_TRUE(LeftNothingOpen(device, emu));
}

TEST_F(Connection, VendorRequestWithClosedHandlesFails) {
    Plug(22);
    CUSB device(22);
    EXPECT_FALSE(device.USBVendorCmd(0xC0, REQ_SET_LED, 1, 0));
}

}  // namespace
}  // namespace fpcard::testing
