// USBOn: opens the three driver handles (the device and its two pipes),
// finding the module first when no device path is set.

#include <fpcard/CUSB.h>

#include "device/Catalogue.h"
#include "device/PipeNames.h"
#include "platform/Platform.h"

namespace {

namespace platform = fpcard::platform;

void* OpenDriverFile(const char* path, std::uint32_t flags) {
    return platform::Open(path, platform::kGenericRead | platform::kGenericWrite, 0, platform::kOpenExisting, flags);
}

}  // namespace

bool CUSB::USBOn() {
    if (devicePath[0] == '\0') {
        if (!FindExistingDevice()) return false;
        fpcard::detail::ApplyPipeNameRule(*this);
    }
    USBOff();

    const std::uint32_t readFlags =
        (fpcard::detail::IsOverlappedCapablePath(devicePath) && overlappedRead == 1) ? platform::kFlagOverlapped : 0;

    deviceHandle = OpenDriverFile(devicePath, 0);
    if (!platform::IsOpen(deviceHandle)) return false;

    // The descriptor is fetched on every open; a failure does not matter.
    platform::Control(deviceHandle, IOCTL_GET_DEVICE_DESCRIPTOR, nullptr, 0, deviceDescriptor,
                      sizeof deviceDescriptor, &bytesReturned);

    readPipe = OpenDriverFile(readPipePath, readFlags);
    if (!platform::IsOpen(readPipe)) return false;

    writePipe = OpenDriverFile(writePipePath, 0);
    return platform::IsOpen(writePipe);
}
