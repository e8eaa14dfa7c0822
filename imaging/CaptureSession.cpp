/*
 * Sends a capture request and sorts its status word into failure, a finished blank image or an
 * image still to be read. Only the blank image closes the device here; for an image to be read it
 * stays open, and after a failure the session closes it.
 */
#include "imaging/CaptureSession.h"

#include <cstring>

namespace fpcard::detail {

// For example, 0x4940001E gives type 30, no blank flag, 0x40 = 64 width units (rows of 128 bytes)
// and 0x49 = 73 height units (146 rows).
CaptureStatus CaptureStatus::FromWord(unsigned int word) {
    CaptureStatus status;
    status.reportedType = static_cast<unsigned char>(word);
    status.blankImage = (word & 0x8000u) != 0;
    status.widthUnits = static_cast<unsigned char>(word >> 16);
    status.heightUnits = static_cast<unsigned char>(word >> 24);
    return status;
}

CaptureStart CaptureSession::Request(unsigned char request, unsigned short value, unsigned short index,
                                     unsigned char* imageBuffer, std::size_t blankSize) {
    if (!IsOpen()) return CaptureStart::Failed;
    device_.requestData = 0;
    if (!device_.USBVendorCmd(VENDOR_REQUEST_TYPE, request, value, index)) return CaptureStart::Failed;
    const unsigned int word = device_.vendorRequest.data;
    if (word == 0) return CaptureStart::Failed;
    status_ = CaptureStatus::FromWord(word);
    if (!status_.blankImage) return CaptureStart::ReadImage;
    device_.USBOff();
    std::memset(imageBuffer, 255, blankSize);
    return CaptureStart::Delivered;
}

bool CaptureSession::Repeat(unsigned char overlapped, unsigned char request, unsigned short value,
                            unsigned short index) {
    // Set before USBOn, which opens the device in this mode. Status() keeps the first request's
    // answer.
    device_.overlappedRead = overlapped;
    if (!device_.USBOn()) return false;
    device_.requestData = 0;
    return device_.USBVendorCmd(VENDOR_REQUEST_TYPE, request, value, index);
}

}  // namespace fpcard::detail
