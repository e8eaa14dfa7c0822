// The backend the library uses on Windows when no other one is installed.

#include "platform/win32/Win32Driver.h"

namespace fpcard::platform {

Driver& NativeDriver() {
    static Win32Driver driver;
    return driver;
}

}  // namespace fpcard::platform
