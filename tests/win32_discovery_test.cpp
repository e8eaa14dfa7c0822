// The Win32 backend against the system itself: no emulator is installed
// here, so discovery asks the real device setup service and the opens go
// to the real CreateFileA. No module is attached to the machine that runs
// these tests.

#if defined(_WIN32)

#include <fpcard/CUSB.h>

#include "platform/Resources.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

namespace platform = fpcard::platform;

constexpr std::uint32_t kErrorPathNotFound = 3;

bool NoHandleOpen(const CUSB& device) {
    return !platform::IsOpen(device.deviceHandle) && !platform::IsOpen(device.readPipe) &&
           !platform::IsOpen(device.writePipe);
}

bool AllHandlesNull(const CUSB& device) {
    return device.deviceHandle == nullptr && device.readPipe == nullptr && device.writePipe == nullptr;
}

TEST(Win32Discovery, FindsNoModuleAndOpensNothing) {
    CUSB device;
    EXPECT_STREQ(device.devicePath, "");

    std::memcpy(device.devicePath, "\\\\.\\NAVIK", sizeof "\\\\.\\NAVIK");  // an earlier result is cleared
    EXPECT_TRUE(device.FindExistingDevice());
    EXPECT_STREQ(device.devicePath, "");

    EXPECT_FALSE(device.USBOn());
    EXPECT_TRUE(NoHandleOpen(device));
    EXPECT_STREQ(device.readPipePath, "\\81");
    EXPECT_STREQ(device.writePipePath, "\\02");
    EXPECT_TRUE(device.USBOff());
    EXPECT_TRUE(AllHandlesNull(device));

    EXPECT_FALSE(device.SetLED(true));
    EXPECT_TRUE(AllHandlesNull(device));
}

TEST(Win32Discovery, OpeningALinksControlDeviceFailsCleanly) {
    for (const char* path : {"\\\\.\\NAVIK", "\\\\.\\NAVIK\\86", "\\\\.\\CORVIN\\81", "\\\\.\\CORVIN\\02"}) {
        SCOPED_TRACE(path);
        const platform::Handle h =
            platform::Open(path, platform::kGenericRead | platform::kGenericWrite, 0, platform::kOpenExisting, 0);
        EXPECT_EQ(h, platform::InvalidHandle());
        const std::uint32_t error = platform::LastError();
        EXPECT_TRUE(error == platform::kErrorFileNotFound || error == kErrorPathNotFound) << error;
    }

    for (int type : {22, 14, 5}) {
        SCOPED_TRACE(type);
        CUSB device(type);
        device.overlappedRead = 1;
        EXPECT_FALSE(device.USBOn());
        EXPECT_TRUE(NoHandleOpen(device));
        EXPECT_TRUE(device.USBOff());
        EXPECT_TRUE(AllHandlesNull(device));

        unsigned char reply[4] = {};
        EXPECT_FALSE(device.Init(0, reply));
        EXPECT_EQ(device.initialized, 0);
        EXPECT_TRUE(AllHandlesNull(device));
    }
}

// The seam's device record is carried to and from the service's own
// SP_DEVINFO_DATA: what one call fills in, the next one accepts.
TEST(Win32DeviceList, EnumeratesAndReadsHardwareIdsOfPresentDevices) {
    platform::ScopedDeviceList list(platform::kListPresent | platform::kListAllClasses);
    ASSERT_TRUE(list.Valid());

    platform::DeviceInfoRecord record{};
    record.size = sizeof record - 1;
    EXPECT_FALSE(platform::DeviceListEnum(list.Get(), 0, &record));
    EXPECT_EQ(platform::LastError(), platform::kErrorInvalidUserBuffer);

    record.size = sizeof record;
    int read = 0;
    std::uint32_t index = 0;
    for (; platform::DeviceListEnum(list.Get(), index, &record); ++index) {
        SCOPED_TRACE(index);
        std::uint32_t size = 0;
        ASSERT_FALSE(platform::DeviceListProperty(list.Get(), &record, platform::kPropertyHardwareId, nullptr, 0,
                                                  &size));
        if (platform::LastError() == platform::kErrorInvalidData) continue;  // no hardware IDs
        ASSERT_EQ(platform::LastError(), platform::kErrorInsufficientBuffer);
        ASSERT_GT(size, 2u);

        platform::Buffer buffer(size, true);
        ASSERT_TRUE(buffer);
        std::uint32_t reported = 0;
        ASSERT_TRUE(platform::DeviceListProperty(list.Get(), &record, platform::kPropertyHardwareId, buffer.Data(),
                                                 size, &reported));
        EXPECT_EQ(reported, size);
        // At least one ID; whether the list carries its terminating NULs
        // is up to the registry data (discovery never relies on them).
        EXPECT_NE(buffer.Data()[0], 0);
        ++read;
    }
    EXPECT_EQ(platform::LastError(), platform::kErrorNoMoreItems);
    if (read == 0) GTEST_SKIP() << index << " devices present, none with hardware IDs";
}

}  // namespace

#endif
