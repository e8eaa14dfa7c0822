// Files and device I/O: the control device and the pipe files of the
// modules' kernel driver, or any other file handle.

#include "platform/win32/PendingTransfers.h"
#include "platform/win32/Win32Driver.h"
#include "platform/win32/Win32Types.h"

namespace fpcard::platform {
namespace {

// ReadFile and WriteFile share what follows the call: the count goes back
// to the caller, and a transfer left pending is noted so that it is
// settled before its record or buffer can be given up.
bool FinishTransfer(Handle h, BOOL done, DWORD count, std::uint32_t* transferred, AsyncRecord* async) {
    const DWORD error = done ? ERROR_SUCCESS : GetLastError();
    if (transferred != nullptr) *transferred = count;
    if (done) return true;
    if (error == ERROR_IO_PENDING && async != nullptr) {
        OVERLAPPED* record = detail::AsOverlapped(async);
        if (!detail::NotePendingTransfer(h, record)) {
            detail::CancelAndWait(h, record);
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return false;
        }
    }
    SetLastError(error);
    return false;
}

}  // namespace

Handle Win32Driver::Open(const char* path, std::uint32_t access, std::uint32_t share, std::uint32_t disposition,
                         std::uint32_t flags) {
    if (path == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return InvalidHandle();
    }
    return CreateFileA(path, access, share, nullptr, disposition, flags, nullptr);
}

bool Win32Driver::Control(Handle h, std::uint32_t code, const void* in, std::uint32_t inSize, void* out,
                          std::uint32_t outSize, std::uint32_t* returned) {
    DWORD count = 0;
    const BOOL done = DeviceIoControl(h, code, const_cast<void*>(in), inSize, out, outSize, &count, nullptr);
    if (returned != nullptr) *returned = count;
    return done != FALSE;
}

bool Win32Driver::Read(Handle h, void* buffer, std::uint32_t size, std::uint32_t* transferred,
                       AsyncRecord* async) {
    DWORD count = 0;
    const BOOL done = ReadFile(h, buffer, size, &count, detail::AsOverlapped(async));
    return FinishTransfer(h, done, count, transferred, async);
}

bool Win32Driver::Write(Handle h, const void* buffer, std::uint32_t size, std::uint32_t* transferred,
                        AsyncRecord* async) {
    DWORD count = 0;
    const BOOL done = WriteFile(h, buffer, size, &count, detail::AsOverlapped(async));
    return FinishTransfer(h, done, count, transferred, async);
}

bool Win32Driver::Cancel(Handle h) {
    const BOOL done = CancelIo(h);
    detail::KeepLastError keep;
    detail::SettleTransfers(h);
    return done != FALSE;
}

bool Win32Driver::Close(Handle h) {
    detail::SettleTransfers(h);
    return CloseHandle(h) != FALSE;
}

}  // namespace fpcard::platform
