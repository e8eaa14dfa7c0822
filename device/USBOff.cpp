// USBOff: closes whichever of the three driver handles are open and clears
// them.

#include <fpcard/CUSB.h>

#include "platform/Platform.h"

namespace {

void CloseIfOpen(void* handle) {
    if (fpcard::platform::IsOpen(handle)) fpcard::platform::Close(handle);
}

}  // namespace

bool CUSB::USBOff() {
    CloseIfOpen(deviceHandle);
    CloseIfOpen(readPipe);
    CloseIfOpen(writePipe);
    deviceHandle = nullptr;
    readPipe = nullptr;
    writePipe = nullptr;
    return true;
}
