#pragma once

// A driver that stands in front of the one installed (the emulator) and
// passes every call on to it; a test overrides the call it wants to bend.
// Installed on construction, the driver behind it put back on destruction.

#include <fpcard/backend/Driver.h>

namespace fpcard::testing {

class ForwardingDriver : public platform::Driver {
public:
    ForwardingDriver() : next_(platform::InstallDriver(this)) {}
    ~ForwardingDriver() override { platform::InstallDriver(next_); }
    ForwardingDriver(const ForwardingDriver&) = delete;
    ForwardingDriver& operator=(const ForwardingDriver&) = delete;

    using Handle = platform::Handle;
    Handle Open(const char* path, std::uint32_t access, std::uint32_t share, std::uint32_t disposition,
                std::uint32_t flags) override {
        return next_->Open(path, access, share, disposition, flags);
    }
    bool Control(Handle h, std::uint32_t code, const void* in, std::uint32_t inSize, void* out,
                 std::uint32_t outSize, std::uint32_t* returned) override {
        return next_->Control(h, code, in, inSize, out, outSize, returned);
    }
    bool Read(Handle h, void* buffer, std::uint32_t size, std::uint32_t* transferred,
              platform::AsyncRecord* async) override {
        return next_->Read(h, buffer, size, transferred, async);
    }
    bool Write(Handle h, const void* buffer, std::uint32_t size, std::uint32_t* transferred,
               platform::AsyncRecord* async) override {
        return next_->Write(h, buffer, size, transferred, async);
    }
    Handle NewEvent(bool manualReset, bool initiallySignalled) override {
        return next_->NewEvent(manualReset, initiallySignalled);
    }
    std::uint32_t Wait(Handle h, std::uint32_t milliseconds) override { return next_->Wait(h, milliseconds); }
    bool Cancel(Handle h) override { return next_->Cancel(h); }
    bool Close(Handle h) override { return next_->Close(h); }
    std::uint32_t LastError() override { return next_->LastError(); }
    void Pause(std::uint32_t milliseconds) override { next_->Pause(milliseconds); }
    Handle DeviceListOpen(std::uint32_t flags) override { return next_->DeviceListOpen(flags); }
    bool DeviceListEnum(Handle list, std::uint32_t index, platform::DeviceInfoRecord* record) override {
        return next_->DeviceListEnum(list, index, record);
    }
    bool DeviceListProperty(Handle list, platform::DeviceInfoRecord* record, std::uint32_t property,
                            std::uint8_t* buffer, std::uint32_t bufferSize, std::uint32_t* requiredSize) override {
        return next_->DeviceListProperty(list, record, property, buffer, bufferSize, requiredSize);
    }
    bool DeviceListClose(Handle list) override { return next_->DeviceListClose(list); }
    void* Alloc(std::size_t size, bool zeroFill) override { return next_->Alloc(size, zeroFill); }
    void Free(void* block) override { next_->Free(block); }

protected:
    platform::Driver* next_;
};

// Overlapped reads whose event is signalled but whose transfer ended in an
// error: the status `error` in the asynchronous record, as a module that
// is unplugged in the middle of a transfer leaves it.
class FailingTransfers : public ForwardingDriver {
public:
    explicit FailingTransfers(std::uintptr_t error) : error_(error) {}

    bool Read(Handle h, void* buffer, std::uint32_t size, std::uint32_t* transferred,
              platform::AsyncRecord* async) override {
        pending_ = async;
        return next_->Read(h, buffer, size, transferred, async);
    }
    std::uint32_t Wait(Handle h, std::uint32_t milliseconds) override {
        const std::uint32_t result = next_->Wait(h, milliseconds);
        if (result == platform::kWaitObject0 && pending_ != nullptr && pending_->event == h) {
            pending_->internal = error_;
            pending_->internalHigh = 0;
        }
        return result;
    }

private:
    std::uintptr_t error_;
    platform::AsyncRecord* pending_ = nullptr;
};

}  // namespace fpcard::testing
