#include "platform/Platform.h"

#include "platform/NullDriver.h"

#include <atomic>

namespace fpcard::platform {

#if defined(FPCARD_NATIVE_WIN32) || defined(FPCARD_NATIVE_LIBUSB)
Driver& NativeDriver();  // platform/win32, or the USB driver over platform/libusb
#else
static Driver& NativeDriver() { return NullDriver(); }
#endif

namespace {
std::atomic<Driver*> installed{nullptr};
}

Driver::~Driver() = default;

Driver* InstallDriver(Driver* driver) { return installed.exchange(driver); }

Driver& ActiveDriver() {
    Driver* driver = installed.load();
    return driver != nullptr ? *driver : NativeDriver();
}

}  // namespace fpcard::platform
