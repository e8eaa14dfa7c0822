#pragma once

// The native backend on Windows: each call of the seam is the Win32 call
// it is shaped after (CreateFileA, DeviceIoControl, ReadFile, WriteFile,
// CreateEventA, WaitForSingleObject, CancelIo, CloseHandle, GetLastError,
// Sleep, the SetupDi* device setup service, LocalAlloc and LocalFree).
//
// Beyond forwarding, the backend keeps an overlapped transfer's record and
// buffer safe: a transfer that is still pending when its file is cancelled
// or closed (or its event closed) is waited for until the system has
// finished with it, so that no completion lands in memory the caller has
// already given up.

#include <fpcard/backend/Driver.h>

namespace fpcard::platform {

class Win32Driver final : public Driver {
public:
    Handle Open(const char* path, std::uint32_t access, std::uint32_t share, std::uint32_t disposition,
                std::uint32_t flags) override;
    bool Control(Handle h, std::uint32_t code, const void* in, std::uint32_t inSize, void* out,
                 std::uint32_t outSize, std::uint32_t* returned) override;
    bool Read(Handle h, void* buffer, std::uint32_t size, std::uint32_t* transferred, AsyncRecord* async) override;
    bool Write(Handle h, const void* buffer, std::uint32_t size, std::uint32_t* transferred,
               AsyncRecord* async) override;
    Handle NewEvent(bool manualReset, bool initiallySignalled) override;
    std::uint32_t Wait(Handle h, std::uint32_t milliseconds) override;
    bool Cancel(Handle h) override;
    bool Close(Handle h) override;
    std::uint32_t LastError() override;
    void Pause(std::uint32_t milliseconds) override;

    Handle DeviceListOpen(std::uint32_t flags) override;
    bool DeviceListEnum(Handle list, std::uint32_t index, DeviceInfoRecord* record) override;
    bool DeviceListProperty(Handle list, DeviceInfoRecord* record, std::uint32_t property, std::uint8_t* buffer,
                            std::uint32_t bufferSize, std::uint32_t* requiredSize) override;
    bool DeviceListClose(Handle list) override;

    void* Alloc(std::size_t size, bool zeroFill) override;
    void Free(void* block) override;
};

}  // namespace fpcard::platform
