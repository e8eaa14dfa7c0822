// Who holds the module: a kernel driver bound to its interface gives it up
// for the operation and gets it back; a node this user may not open and an
// interface another program holds fail with their own error values.

#include "usbfs/UsbfsModules.h"

#include <fpcard/PlatformDriver.h>

#include <optional>

namespace fpcard::usbfs {
namespace {

TEST_F(UsbfsModules, KernelDriverBoundIsDetachedForTheOperationAndGivenBack) {
    UsbfsDevice& usb = Plug(Module(22));
    usb.BindKernelDriver("vendor_fp");
    CUSB device(22);
    unsigned char reply[4] = {};
    ASSERT_TRUE(device.Init(0, reply));
    EXPECT_EQ(22, reply[0]);
    EXPECT_EQ("vendor_fp", usb.BoundDriver());
    EXPECT_EQ(1, usb.Counters().driverDetaches);
    EXPECT_TRUE(LeftNothingBehind(device, usb));
}

struct RefusalCase {
    const char* name;
    void (*arrange)(UsbfsBus&);
    bool asOtherUser;
    std::uint32_t error;  // the seam's last error after the failed operation
};

TEST_F(UsbfsModules, OpenRefusedForPermissionOrBecauseAnotherProgramHoldsIt) {
    const RefusalCase cases[] = {
        {"node for root only", [](UsbfsBus& b) { b.RestrictNode(); }, true, platform::kErrorAccessDenied},
        {"held by another program", [](UsbfsBus& b) { b.Device().HoldElsewhere(true); }, false,
         platform::kErrorSharingViolation},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        UsbfsBus own;
        own.AddModule(Module(22));
        c.arrange(own);
        CUSB device(22);
        unsigned char reply[4] = {};
        bool identified = true;
        std::uint32_t error = 0;
        {
            std::optional<AsOtherUser> user;
            if (c.asOtherUser) user.emplace();
            identified = device.Init(0, reply);
            error = LastError();
        }
        EXPECT_FALSE(identified);
        EXPECT_EQ(c.error, error);
        EXPECT_EQ(nullptr, device.deviceHandle);
    }
}

}  // namespace
}  // namespace fpcard::usbfs
