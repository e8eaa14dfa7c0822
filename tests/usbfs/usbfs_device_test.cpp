// Discovery, the vendor requests, sensor memory and download through real
// libusb against modules behind emulated usbfs nodes.

#include "platform/libusb/LibusbTransport.h"
#include "usbfs/UsbfsModules.h"

#include <fpcard/PlatformDriver.h>
#include <fpcard/emulator/ModuleModel.h>

#include <cstring>
#include <string>

namespace fpcard::usbfs {
namespace {

using emulator::ModuleModel;

PlugOptions Ids(std::uint16_t vendor, std::uint16_t product, bool composite) {
    PlugOptions options;
    options.vendor = vendor;
    options.product = product;
    options.composite = composite;
    return options;
}

struct DiscoveryCase {
    const char* name;
    std::uint8_t type;
    PlugOptions options;
    const char* expected;  // devicePath after discovery
};

void PrintTo(const DiscoveryCase& c, std::ostream* out) { *out << c.name; }

class UsbfsDiscovery : public UsbfsModules, public ::testing::WithParamInterface<DiscoveryCase> {};

// The hardware IDs come from the descriptors: "&REV_" first, then without
// it, and one "&MI_nn" per interface of a composite device.
TEST_P(UsbfsDiscovery, FindsTheLinkOfTheHardwareIds) {
    const DiscoveryCase& c = GetParam();
    UsbfsDevice& usb = Plug(Module(c.type), c.options);
    bus.AddForeignDevice(0x1234, 0x5678);
    CUSB device(0);
    EXPECT_TRUE(device.FindExistingDevice());
    EXPECT_STREQ(c.expected, device.devicePath);
    if (*c.expected != '\0') {
        // The link opens that module, on the interface its hardware ID names.
        EXPECT_TRUE(device.SetLED(true));
        EXPECT_TRUE(usb.WithModule([](ModuleModel& m) { return m.LedOn(); }));
        EXPECT_EQ(c.options.composite ? 1 : 0, usb.Counters().lastClaimed);
        EXPECT_TRUE(LeftNothingBehind(device, usb));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Variants, UsbfsDiscovery,
    ::testing::Values(DiscoveryCase{"OwnIdAfterItsRevision", 22, {}, "\\\\.\\NAVIK"},
                      DiscoveryCase{"TheOtherVendor", 1, {}, "\\\\.\\QUINTREL"},
                      DiscoveryCase{"InterfaceOneOfACompositeDevice", 1, Ids(0x7D3E, 0x4E13, true), "\\\\.\\QUINTREL"},
                      DiscoveryCase{"CompositeIdWithoutTheInterface", 1, Ids(0x7D3E, 0x4E13, false), ""},
                      DiscoveryCase{"UnknownProduct", 22, Ids(0x7D3E, 0x4E0F, false), ""}),
    [](const ::testing::TestParamInfo<DiscoveryCase>& info) { return std::string(info.param.name); });

TEST_F(UsbfsModules, TwoModulesEachReachableByTypeAndTheLastListedIsDiscovered) {
    UsbfsDevice& navik = Plug(Module(22));
    UsbfsDevice& kastrim = Plug(Module(24));
    bus.AddForeignDevice(0x1234, 0x5678);

    // Which one discovery keeps follows libusb's order, not the plugging order.
    platform::libusb::LibusbTransport transport;
    std::vector<platform::UsbDeviceInfo> listed;
    ASSERT_EQ(platform::UsbError::Ok, transport.Enumerate(&listed));
    std::string last;
    for (const auto& d : listed) {
        if (d.ProductId() == 0x4E1E) last = "\\\\.\\NAVIK";
        if (d.ProductId() == 0x4E1B) last = "\\\\.\\KASTRIM";
    }
    CUSB discovered;
    EXPECT_STREQ(last.c_str(), discovered.devicePath);

    unsigned char reply[4] = {};
    CUSB first(22);
    ASSERT_TRUE(first.Init(0, reply));
    EXPECT_EQ(22, reply[0]);
    CUSB second(24);
    ASSERT_TRUE(second.Init(0, reply));
    EXPECT_EQ(24, reply[0]);
    EXPECT_TRUE(LeftNothingBehind(first, navik));
    EXPECT_TRUE(LeftNothingBehind(second, kastrim));
}

// libusb runs on from the first use; every scan still sees what is
// attached at that moment.
TEST_F(UsbfsModules, NoModuleAttachedThenOnePluggedInUnpluggedAndPluggedInAgain) {
    bus.AddForeignDevice(0x1234, 0x5678);
    CUSB device;
    EXPECT_STREQ("", device.devicePath);
    unsigned char reply[4] = {};
    EXPECT_FALSE(device.Init(0, reply));
    CUSB byType(22);
    EXPECT_FALSE(byType.Init(0, reply));
    EXPECT_EQ(platform::kErrorFileNotFound, LastError());

    Plug(Module(22));
    EXPECT_TRUE(device.Init(0, reply));
    EXPECT_STREQ("\\\\.\\NAVIK", device.devicePath);
    bus.Unplug(1);
    EXPECT_FALSE(device.Init(0, reply));
    UsbfsDevice& again = Plug(Module(22));
    EXPECT_TRUE(device.Init(0, reply));
    EXPECT_TRUE(LeftNothingBehind(device, again));
}

TEST_F(UsbfsModules, InitAndEveryVendorRequest) {
    UsbfsDevice& usb = Plug(Module(24));
    CUSB device(24);
    unsigned char reply[4] = {};
    ASSERT_TRUE(device.Init(0, reply));
    EXPECT_EQ(24, device.deviceType);
    EXPECT_EQ(2, device.protocolLevel);
    ASSERT_TRUE(device.Init(1, reply));
    EXPECT_EQ(0x01, reply[0]);
    EXPECT_EQ(0x02, reply[1]);

    ASSERT_TRUE(device.SetLED(true));
    ASSERT_TRUE(device.SetLiveDetect(true));
    EXPECT_TRUE(usb.WithModule([](ModuleModel& m) { return m.LedOn() && m.LiveDetectOn(); }));
    ASSERT_TRUE(device.SetCtl(0x11, 0x22, 0x33, 0x44));
    unsigned char control[4] = {};
    ASSERT_TRUE(device.GetCtl(control));
    EXPECT_EQ(0, std::memcmp(control, "\x11\x22\x33\x44", 4));
    unsigned char speed[4] = {};
    ASSERT_EQ(1, device.GetUsbSpeed(speed));
    EXPECT_EQ(0x02, speed[0]);

    // A request the module stalls fails the call.
    usb.WithModule([](ModuleModel& m) { m.SetRequestFault(REQ_SET_LED, emulator::RequestFault::Stall); });
    EXPECT_FALSE(device.SetLED(false));
    EXPECT_TRUE(LeftNothingBehind(device, usb));
}

TEST_F(UsbfsModules, SensorMemoryBothVariants) {
    UsbfsDevice& usb = Plug(Module(22));
    CUSB device(22);
    Bytes written(300);
    for (std::size_t i = 0; i < written.size(); ++i) written[i] = static_cast<std::uint8_t>(i ^ 0x5A);
    ASSERT_TRUE(device.SaveSensorEEPROM(written.data(), 0x100, 300));
    Bytes read(300);
    ASSERT_TRUE(device.LoadSensorEEPROM(0x100, 300, read.data()));
    EXPECT_EQ(written, read);
    written[0] ^= 0xFF;
    ASSERT_TRUE(device.SaveSensorEEPROM_02C(written.data(), 0x100, 300));
    ASSERT_TRUE(device.LoadSensorEEPROM_02C(0x100, 300, read.data()));
    EXPECT_EQ(written, read);
    EXPECT_TRUE(LeftNothingBehind(device, usb));
}

// A pipe that stalled fails its operation; the halt is cleared, so the
// next operation on it goes through.
TEST_F(UsbfsModules, AStalledPipeFailsItsOperationAndIsClearedForTheNext) {
    UsbfsDevice& usb = Plug(Module(22));
    CUSB device(22);
    Bytes bytes(64, 0x42);
    for (std::uint8_t endpoint : {std::uint8_t{0x02}, std::uint8_t{0x86}}) {
        SCOPED_TRACE(endpoint);
        auto run = [&] {
            return endpoint == 0x02 ? device.SaveSensorEEPROM(bytes.data(), 0, 64)
                                    : device.LoadSensorEEPROM(0, 64, bytes.data());
        };
        usb.StallNext(endpoint);
        EXPECT_FALSE(run());
        EXPECT_TRUE(run());
        EXPECT_TRUE(LeftNothingBehind(device, usb));
    }
    EXPECT_GE(usb.Counters().clearHalts, 2);
}

TEST_F(UsbfsModules, DownloadsAlsoAboveTheUsbfsLimitOfOneTransfer) {
    UsbfsDevice& usb = Plug(Module(22));
    CUSB device(22);
    for (std::size_t size : {std::size_t{4096}, (std::size_t{17} << 20) + 512}) {
        Bytes image(size);
        for (std::size_t i = 0; i < size; ++i) image[i] = static_cast<std::uint8_t>(i * 13 + (i >> 10));
        ASSERT_TRUE(device.DownLoadImage(image.data(), static_cast<unsigned>(size)));
        EXPECT_TRUE(usb.WithModule([&](ModuleModel& m) { return m.LastDownload() == image; }));
    }
    EXPECT_EQ(0, usb.Counters().refusedUrbs);
    EXPECT_LE(usb.Counters().largestUrb, std::size_t{1} << 20);
    EXPECT_TRUE(LeftNothingBehind(device, usb));
}

}  // namespace
}  // namespace fpcard::usbfs
