// One read of a whole GPIF frame and its unpacking into the sensor image.

#include <fpcard/CUSB.h>

#include "imaging/BulkRead.h"
#include "imaging/GpifFrame.h"
#include "platform/Resources.h"

bool CUSB::GetGpifFrame(unsigned char* frame, unsigned char timed) {
    fpcard::platform::Buffer work(GPIF_HALF_SIZE, true);
    if (!work) {
        USBOff();
        return false;
    }
    using fpcard::detail::Landing;
    if (!fpcard::detail::ReadOnce(*this, frame, GPIF_FRAME_SIZE, timed == 1, Landing::CallerBuffer).Completed())
        return false;
    USBOff();
    fpcard::detail::UnpackGpifFrame(frame, work.Data());
    return true;
}
