#pragma once

// What went wrong in the platform calls of one operation, kept per thread
// so that the application layer can name the cause of a failed CUSB call:
// an open that failed (and its error), a transfer that failed, a wait that
// ran out. The forwarders of platform/Platform.h note it; a caller clears
// it before an operation and reads it after.

#include <cstdint>

namespace fpcard::platform {

struct CallTrace {
    std::uint32_t openError = 0;      // error of the last failed Open, or 0
    std::uint32_t transferError = 0;  // error of the last failed Control, Read or Write, or 0
    bool timedOut = false;            // a wait ran out, or a read timed out
};

inline thread_local CallTrace tCallTrace;

inline CallTrace& Trace() { return tCallTrace; }
inline void ClearTrace() { tCallTrace = CallTrace{}; }

}  // namespace fpcard::platform
