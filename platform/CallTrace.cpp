#include <fpcard/backend/CallTrace.h>

#ifdef _WIN32
#include <windows.h>
#endif

namespace fpcard::platform {
namespace {

thread_local CallTrace tCallTrace;

// The thread's trace, reached in a call of its own: with emulated
// thread-local storage the compiler may otherwise move the lookup (and the
// TlsGetValue in it, which resets the last error) across GetLastError.
#if defined(_WIN32) && defined(__GNUC__)
__attribute__((noinline, noipa))
#endif
CallTrace* Slot() {
    return &tCallTrace;
}

}  // namespace

CallTrace& Trace() {
#ifdef _WIN32
    // Reaching thread-local storage may reset the last error: keep it.
    const DWORD saved = GetLastError();
    CallTrace* trace = Slot();
    SetLastError(saved);
    return *trace;
#else
    return *Slot();
#endif
}

void ClearTrace() { Trace() = CallTrace{}; }

}  // namespace fpcard::platform
