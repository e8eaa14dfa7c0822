#pragma once

// The platform seam. The library reaches the operating system and the
// modules' kernel driver only through these calls; they have the shape of
// the Win32 calls the library was designed around (file and device I/O,
// events, the device setup service, LocalAlloc), with names of their own.
//
// Behind the calls sits one process-wide Driver. A backend implements it:
// the module emulator, the Win32 backend on Windows, later others. With no
// backend installed the native one is used where one is built; without one
// every call fails as it does when no module is attached.

#include <fpcard/Export.h>

#include <cstddef>
#include <cstdint>

namespace fpcard::platform {

using Handle = void*;

inline Handle InvalidHandle() { return reinterpret_cast<Handle>(static_cast<std::intptr_t>(-1)); }
inline bool IsOpen(Handle h) { return h != nullptr && h != InvalidHandle(); }

// Access, disposition and flag values of Open.
constexpr std::uint32_t kGenericRead = 0x80000000u;
constexpr std::uint32_t kGenericWrite = 0x40000000u;
constexpr std::uint32_t kOpenExisting = 3;
constexpr std::uint32_t kFlagOverlapped = 0x40000000u;

// Error codes reported by LastError.
constexpr std::uint32_t kErrorFileNotFound = 2;
constexpr std::uint32_t kErrorInvalidHandle = 6;
constexpr std::uint32_t kErrorNotEnoughMemory = 8;
constexpr std::uint32_t kErrorInvalidData = 13;
constexpr std::uint32_t kErrorGenFailure = 31;
constexpr std::uint32_t kErrorSharingViolation = 32;
constexpr std::uint32_t kErrorInvalidParameter = 87;
constexpr std::uint32_t kErrorInsufficientBuffer = 122;
constexpr std::uint32_t kErrorSemTimeout = 121;
constexpr std::uint32_t kErrorNoMoreItems = 259;
constexpr std::uint32_t kErrorOperationAborted = 995;
constexpr std::uint32_t kErrorIoPending = 997;
constexpr std::uint32_t kErrorInvalidUserBuffer = 1784;

// Results of Wait.
constexpr std::uint32_t kWaitObject0 = 0;
constexpr std::uint32_t kWaitTimeout = 258;
constexpr std::uint32_t kWaitFailed = 0xFFFFFFFFu;

// Device setup service values.
constexpr std::uint32_t kListPresent = 0x2;      // present devices only
constexpr std::uint32_t kListAllClasses = 0x4;   // of every class
constexpr std::uint32_t kPropertyHardwareId = 1;

// Shaped like OVERLAPPED: all zero but the event.
struct AsyncRecord {
    std::uintptr_t internal;
    std::uintptr_t internalHigh;
    std::uint32_t offset;
    std::uint32_t offsetHigh;
    Handle event;
};

// Shaped like SP_DEVINFO_DATA; `size` must be sizeof(DeviceInfoRecord).
struct DeviceInfoRecord {
    std::uint32_t size;
    std::uint8_t classGuid[16];
    std::uint32_t devInst;
    std::uintptr_t reserved;
};

class FPCARD_API Driver {
public:
    virtual ~Driver();

    virtual Handle Open(const char* path, std::uint32_t access, std::uint32_t share, std::uint32_t disposition,
                        std::uint32_t flags) = 0;
    virtual bool Control(Handle h, std::uint32_t code, const void* in, std::uint32_t inSize, void* out,
                         std::uint32_t outSize, std::uint32_t* returned) = 0;
    virtual bool Read(Handle h, void* buffer, std::uint32_t size, std::uint32_t* transferred,
                      AsyncRecord* async) = 0;
    virtual bool Write(Handle h, const void* buffer, std::uint32_t size, std::uint32_t* transferred,
                       AsyncRecord* async) = 0;
    // Unnamed event without security attributes.
    virtual Handle NewEvent(bool manualReset, bool initiallySignalled) = 0;
    virtual std::uint32_t Wait(Handle h, std::uint32_t milliseconds) = 0;
    virtual bool Cancel(Handle h) = 0;
    virtual bool Close(Handle h) = 0;
    virtual std::uint32_t LastError() = 0;
    virtual void Pause(std::uint32_t milliseconds) = 0;

    virtual Handle DeviceListOpen(std::uint32_t flags) = 0;
    virtual bool DeviceListEnum(Handle list, std::uint32_t index, DeviceInfoRecord* record) = 0;
    virtual bool DeviceListProperty(Handle list, DeviceInfoRecord* record, std::uint32_t property,
                                    std::uint8_t* buffer, std::uint32_t bufferSize,
                                    std::uint32_t* requiredSize) = 0;
    virtual bool DeviceListClose(Handle list) = 0;

    // Memory for property buffers and work areas (zero-filled when asked).
    virtual void* Alloc(std::size_t size, bool zeroFill) = 0;
    virtual void Free(void* block) = 0;
};

// Installs a backend for the whole process and returns the one it replaces
// (null when none was installed). Passing null goes back to the default.
FPCARD_API Driver* InstallDriver(Driver* driver);
// The backend in use now: the installed one, else the native or null one.
FPCARD_API Driver& ActiveDriver();

}  // namespace fpcard::platform
