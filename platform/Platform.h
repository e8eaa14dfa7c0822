#pragma once

// The calls the library makes of the operating system, forwarded to the
// process-wide driver (see fpcard/backend/Driver.h). Device, imaging and
// card-reader code uses these and nothing else of the system. The calls
// that can fail an operation note how they failed in the thread's
// CallTrace (fpcard/backend/CallTrace.h).

#include <fpcard/backend/Driver.h>

#include <fpcard/backend/CallTrace.h>

namespace fpcard::platform {

inline Handle Open(const char* path, std::uint32_t access, std::uint32_t share, std::uint32_t disposition,
                   std::uint32_t flags) {
    Handle h = ActiveDriver().Open(path, access, share, disposition, flags);
    if (!IsOpen(h)) Trace().openError = ActiveDriver().LastError();
    return h;
}
inline bool Control(Handle h, std::uint32_t code, const void* in, std::uint32_t inSize, void* out,
                    std::uint32_t outSize, std::uint32_t* returned) {
    const bool done = ActiveDriver().Control(h, code, in, inSize, out, outSize, returned);
    if (!done) Trace().transferError = ActiveDriver().LastError();
    return done;
}
inline bool Read(Handle h, void* buffer, std::uint32_t size, std::uint32_t* transferred, AsyncRecord* async) {
    const bool done = ActiveDriver().Read(h, buffer, size, transferred, async);
    if (!done) {
        const std::uint32_t error = ActiveDriver().LastError();
        // A pending overlapped read has not failed (yet).
        if (error == kErrorSemTimeout) Trace().timedOut = true;
        else if (error != kErrorIoPending) Trace().transferError = error;
    }
    return done;
}
inline bool Write(Handle h, const void* buffer, std::uint32_t size, std::uint32_t* transferred,
                  AsyncRecord* async) {
    const bool done = ActiveDriver().Write(h, buffer, size, transferred, async);
    if (!done) Trace().transferError = ActiveDriver().LastError();
    return done;
}
inline Handle NewEvent(bool manualReset, bool initiallySignalled) {
    return ActiveDriver().NewEvent(manualReset, initiallySignalled);
}
inline std::uint32_t Wait(Handle h, std::uint32_t milliseconds) {
    const std::uint32_t result = ActiveDriver().Wait(h, milliseconds);
    if (result == kWaitTimeout) Trace().timedOut = true;
    else if (result == kWaitFailed) Trace().transferError = ActiveDriver().LastError();
    return result;
}
inline bool Cancel(Handle h) { return ActiveDriver().Cancel(h); }
inline bool Close(Handle h) { return ActiveDriver().Close(h); }
inline std::uint32_t LastError() { return ActiveDriver().LastError(); }
inline void Pause(std::uint32_t milliseconds) { ActiveDriver().Pause(milliseconds); }
inline Handle DeviceListOpen(std::uint32_t flags) { return ActiveDriver().DeviceListOpen(flags); }
inline bool DeviceListEnum(Handle list, std::uint32_t index, DeviceInfoRecord* record) {
    return ActiveDriver().DeviceListEnum(list, index, record);
}
inline bool DeviceListProperty(Handle list, DeviceInfoRecord* record, std::uint32_t property, std::uint8_t* buffer,
                               std::uint32_t bufferSize, std::uint32_t* requiredSize) {
    return ActiveDriver().DeviceListProperty(list, record, property, buffer, bufferSize, requiredSize);
}
inline bool DeviceListClose(Handle list) { return ActiveDriver().DeviceListClose(list); }
inline void* Alloc(std::size_t size, bool zeroFill) { return ActiveDriver().Alloc(size, zeroFill); }
inline void Free(void* block) { ActiveDriver().Free(block); }

}  // namespace fpcard::platform
