// One read of a whole GPIF frame and its unpacking into the sensor image.

#include <fpcard/CUSB.h>

#include "imaging/BulkRead.h"
#include "imaging/GpifFrame.h"

bool CUSB::GetGpifFrame(unsigned char* frame, unsigned char timed) {
    if (!fpcard::detail::ReadOnce(*this, frame, GPIF_FRAME_SIZE, timed == 1)) return false;
    USBOff();
    fpcard::detail::UnpackGpifFrame(frame);
    return true;
}
