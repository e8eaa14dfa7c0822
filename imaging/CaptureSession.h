#pragma once

// The opening that the four captures share: set overlappedRead, open the
// device, send the capture request with requestData 0, check the status
// word and deliver the blank image. The device is closed again when the
// session ends, whatever the way out.

#include <fpcard/CUSB.h>

#include "device/DeviceSession.h"

#include <cstddef>

namespace fpcard::detail {

// The module's answer to a capture request: little-endian, byte 0 the
// type code that selects the read path, bit 15 the blank flag, bytes 2
// and 3 the geometry in units.
struct CaptureStatus {
    unsigned char reportedType = 0;
    bool blankImage = false;
    unsigned char widthUnits = 0;
    unsigned char heightUnits = 0;

    static CaptureStatus FromWord(unsigned int word);
    std::size_t RowLength() const { return 2u * widthUnits; }
    std::size_t RowCount() const { return 2u * heightUnits; }
};

enum class CaptureStart {
    Failed,     // not opened, not accepted: the capture fails
    Delivered,  // blank image: the caller's buffer holds 255, the capture succeeds
    ReadImage,  // go on along the read path of the status
};

class CaptureSession {
public:
    CaptureSession(CUSB& device, unsigned char overlapped) : device_(device), session_(device, overlapped) {}

    bool IsOpen() const { return session_.IsOpen(); }

    // Sends the request and looks at its status word. The blank image is
    // `blankSize` bytes of 255 written to `imageBuffer` after the device
    // has been closed.
    CaptureStart Request(unsigned char request, unsigned short value, unsigned short index,
                         unsigned char* imageBuffer, std::size_t blankSize);

    // The same request once more on a device that a read has closed: open
    // it again with `overlapped` and send the request; its status word is
    // not examined. False when the device cannot be opened or the request
    // does not go through.
    bool Repeat(unsigned char overlapped, unsigned char request, unsigned short value, unsigned short index);

    const CaptureStatus& Status() const { return status_; }

private:
    CUSB& device_;
    DeviceSession session_;
    CaptureStatus status_;
};

}  // namespace fpcard::detail
