#include "imaging/LargeFrameCapture.h"

#include "imaging/BulkRead.h"
#include "imaging/LargeFrame.h"
#include "platform/Resources.h"

#include <cstring>
#include <initializer_list>

namespace fpcard::detail {

bool CaptureLargeFrame(CUSB& device, CaptureSession& capture, unsigned char* imageBuffer,
                       unsigned short requestValue, unsigned short requestIndex) {
    const std::size_t lines = 8u * capture.Status().heightUnits;
    const std::size_t width = 8u * capture.Status().widthUnits;
    // The status word comes from the device: an empty image, or lines
    // wider than the line pitch, are refused before anything is read.
    if (lines == 0 || width == 0 || width > kLargeFrameMaxWidth) return false;

    platform::Buffer frame(LARGE_FRAME_SIZE);
    if (!frame) return false;
    for (LocateRule rule : {LocateRule::FirstRead, LocateRule::RepeatedRead}) {
        std::memset(frame.Data(), 0, LARGE_FRAME_SIZE);
        const BulkReadResult read = ReadGpifData(device, frame.Data(), LARGE_FRAME_SIZE, true, 1);
        if (!read.Completed()) return false;
        // Only the bytes the module sent in this read are searched.
        const std::size_t received = read.received;
        const std::size_t stop = LocateImage(frame.Data(), received, rule);
        if (stop != kNoStop && AcceptStop(stop)) {
            ExtractImage(frame.Data(), received, stop, lines, width, imageBuffer);
            return true;
        }
        // Not where it can be taken from: ask the module for the image again.
        if (!capture.Repeat(0, REQ_GET_EXT_IMAGE, requestValue, requestIndex)) return false;
    }
    return false;
}

}  // namespace fpcard::detail
