// One read of a whole GPIF frame and its unpacking into the sensor image.

#include <fpcard/CUSB.h>

#include "imaging/BulkRead.h"
#include "imaging/GpifFrame.h"

namespace fpcard::detail {

BulkReadResult ReadGpifFrame(CUSB& device, unsigned char* frame, bool timed) {
    const BulkReadResult result = ReadOnce(device, frame, GPIF_FRAME_SIZE, timed, Landing::CallerBuffer);
    if (!result.Completed()) return result;
    device.USBOff();
    UnpackGpifFrame(frame);
    return result;
}

}  // namespace fpcard::detail

bool CUSB::GetGpifFrame(unsigned char* frame, unsigned char timed) {
    return fpcard::detail::ReadGpifFrame(*this, frame, timed == 1).Completed();
}
