#pragma once

// What went wrong in the platform calls of one operation, kept per thread
// by the library so that its application layer can name the cause of a
// failed CUSB call: an open that failed (and its error), a transfer that
// failed, a wait that ran out. The library's calls into the seam note it;
// a caller clears it before an operation and reads it after. Backends do
// not touch it.

#include <fpcard/Export.h>

#include <cstdint>

namespace fpcard::platform {

struct CallTrace {
    std::uint32_t openError = 0;      // error of the last failed Open, or 0
    std::uint32_t transferError = 0;  // error of the last failed Control, Read or Write, or 0
    bool timedOut = false;            // a wait ran out, or a read timed out
};

// The calling thread's trace. Reaching it leaves the system's last error
// as it was, so that the caller can still read it.
FPCARD_API CallTrace& Trace();
FPCARD_API void ClearTrace();

}  // namespace fpcard::platform
