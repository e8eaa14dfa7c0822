// Events, waits, pauses and the thread's last error.

#include "platform/win32/PendingTransfers.h"
#include "platform/win32/Win32Driver.h"
#include "platform/win32/Win32Types.h"

namespace fpcard::platform {

// A failed creation gives null, not the invalid handle value that Open returns.
Handle Win32Driver::NewEvent(bool manualReset, bool initiallySignalled) {
    return CreateEventA(nullptr, manualReset ? TRUE : FALSE, initiallySignalled ? TRUE : FALSE, nullptr);
}

std::uint32_t Win32Driver::Wait(Handle h, std::uint32_t milliseconds) {
    const DWORD result = WaitForSingleObject(h, milliseconds);
    // After a time-out or failure the transfer may still be under way, so its note is kept; the
    // result goes back unchanged in every case.
    if (result == WAIT_OBJECT_0) {
        detail::KeepLastError keep;
        detail::ForgetFinishedTransfers(h);
    }
    return result;
}

std::uint32_t Win32Driver::LastError() { return GetLastError(); }

void Win32Driver::Pause(std::uint32_t milliseconds) { Sleep(milliseconds); }

}  // namespace fpcard::platform
