// One read of a whole GPIF frame and its unpacking into the sensor image.

#include <fpcard/CUSB.h>

#include "imaging/BulkRead.h"
#include "imaging/GpifFrame.h"
#include "platform/Resources.h"

namespace fpcard::detail {

BulkReadResult ReadGpifFrame(CUSB& device, unsigned char* frame, bool timed) {
    platform::Buffer work(GPIF_HALF_SIZE, true);
    if (!work) {
        device.USBOff();
        return {};
    }
    const BulkReadResult result = ReadOnce(device, frame, GPIF_FRAME_SIZE, timed, Landing::CallerBuffer);
    if (!result.Completed()) return result;
    device.USBOff();
    UnpackGpifFrame(frame, work.Data());
    return result;
}

}  // namespace fpcard::detail

bool CUSB::GetGpifFrame(unsigned char* frame, unsigned char timed) {
    return fpcard::detail::ReadGpifFrame(*this, frame, timed == 1).Completed();
}
