// The extended image capture (request 0xC9): the image in the module's own
// geometry, unscaled, read with blocking I/O throughout.

#include <fpcard/CUSB.h>

#include "imaging/CaptureReads.h"
#include "imaging/CaptureSession.h"
#include "imaging/LargeFrameCapture.h"
#include "imaging/Orientation.h"
#include "imaging/ReadPaths.h"
#include "platform/Resources.h"

namespace {

using namespace fpcard::detail;
using fpcard::platform::Buffer;


// Each row arrives as twice its final length and is packed into rowLength bytes, so the line
// buffer is reused while the output advances by whole packed rows.
bool ReadNibbleLines(CUSB& device, std::size_t rowLength, std::size_t rowCount, unsigned char* imageBuffer) {
    const std::size_t lineSize = 2 * rowLength;
    // With 712 bytes of buffer the longest row is 356 bytes, that is 178 width units; 179 units
    // would need 716 and are refused before any read.
    if (lineSize > kLineBufferSize) return false;  // refused: longer than the line buffer
    Buffer line(kLineBufferSize, true);
    if (!line) return false;
    for (std::size_t r = 0; r < rowCount; ++r) {
        if (!ReadLine(device, line.Data(), lineSize)) return false;
        PackNibblePairs(line.Data(), imageBuffer + r * rowLength, rowLength);
    }
    return true;
}

}  // namespace

bool CUSB::GetExtImage(unsigned char* imageBuffer, unsigned short requestValue, unsigned short requestIndex) {
    CaptureSession capture(*this, 0);
    // The blank image has a fixed size and does not depend on the reported geometry.
    switch (capture.Request(REQ_GET_EXT_IMAGE, requestValue, requestIndex, imageBuffer, EXT_IMAGE_MIN_SIZE)) {
    case CaptureStart::Failed: return false;
    case CaptureStart::Delivered: return true;
    case CaptureStart::ReadImage: break;
    }
    const CaptureStatus& status = capture.Status();
    const unsigned char type = status.reportedType;
    // Tested ahead of the geometry check below, because this read has a fixed size and works even
    // when the status word reports zero units.
    if (kGpifTypes.Contains(type)) return ReadGpifImage(*this, 0, nullptr, imageBuffer, SENSOR_IMAGE_SIZE);
    if (kLargeFrameTypes.Contains(type))
        return CaptureLargeFrame(*this, capture, imageBuffer, requestValue, requestIndex);

    // The caller's buffer must hold rowLength * rowCount bytes: 128 by 146 units make 256 x 292 =
    // 74752, and the largest status word, 255 by 255, makes 510 x 510 = 260100.
    const std::size_t rowLength = status.RowLength();
    const std::size_t rowCount = status.RowCount();
    if (rowLength == 0 || rowCount == 0) return false;  // refused: no image to read
    if (kNibbleTypes.Contains(type)) return ReadNibbleLines(*this, rowLength, rowCount, imageBuffer);
    if (!ReadRows(*this, imageBuffer, rowLength, rowCount)) return false;
    // Runs in place and only after all rows have arrived, so a failed read leaves the rows
    // received so far in the order they came.
    if (kMirroredExtTypes.Contains(type))
        MirrorRows(imageBuffer, rowLength, rowCount);
    else
        ReverseInvert(imageBuffer, rowLength * rowCount);
    return true;
}
