#include "platform/NullDriver.h"

#include <cstdlib>

namespace fpcard::platform {
namespace {

// The last error of each thread (every thread sees its own failures only).
thread_local std::uint32_t lastError = 0;

class NoDeviceDriver final : public Driver {
public:
    Handle Open(const char*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) override {
        lastError = kErrorFileNotFound;
        return InvalidHandle();
    }
    bool Control(Handle, std::uint32_t, const void*, std::uint32_t, void*, std::uint32_t, std::uint32_t*) override {
        return Fail();
    }
    bool Read(Handle, void*, std::uint32_t, std::uint32_t*, AsyncRecord*) override { return Fail(); }
    bool Write(Handle, const void*, std::uint32_t, std::uint32_t*, AsyncRecord*) override { return Fail(); }
    Handle NewEvent(bool, bool) override { return nullptr; }
    std::uint32_t Wait(Handle, std::uint32_t) override {
        Fail();
        return kWaitFailed;
    }
    bool Cancel(Handle) override { return Fail(); }
    bool Close(Handle) override { return Fail(); }
    std::uint32_t LastError() override { return lastError; }
    void Pause(std::uint32_t) override {}
    // An empty device list: the scan finds nothing and succeeds.
    Handle DeviceListOpen(std::uint32_t) override { return &listToken_; }
    bool DeviceListEnum(Handle, std::uint32_t, DeviceInfoRecord*) override {
        lastError = kErrorNoMoreItems;
        return false;
    }
    bool DeviceListProperty(Handle, DeviceInfoRecord*, std::uint32_t, std::uint8_t*, std::uint32_t,
                            std::uint32_t*) override {
        lastError = kErrorInvalidData;
        return false;
    }
    bool DeviceListClose(Handle) override { return true; }
    void* Alloc(std::size_t size, bool zeroFill) override {
        return HeapBlock(size, zeroFill);
    }
    void Free(void* block) override { std::free(block); }

private:
    bool Fail() {
        lastError = kErrorInvalidHandle;
        return false;
    }
    int listToken_ = 0;
};

}  // namespace

Driver& NullDriver() {
    static NoDeviceDriver driver;
    return driver;
}

}  // namespace fpcard::platform
