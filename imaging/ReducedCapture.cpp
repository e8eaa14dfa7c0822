#include "imaging/ReducedCapture.h"

#include "imaging/CaptureReads.h"
#include "imaging/CaptureSession.h"
#include "imaging/Orientation.h"
#include "imaging/ReadPaths.h"

namespace fpcard::detail {
namespace {

constexpr std::size_t kBlockSize = 512;

}  // namespace

bool CaptureReducedImage(CUSB& device, const ReducedImage& image, unsigned char* imageBuffer,
                         unsigned short requestValue, unsigned short requestIndex) {
    CaptureSession capture(device, 1);
    switch (capture.Request(image.request, requestValue, requestIndex, imageBuffer, image.size)) {
    case CaptureStart::Failed: return false;
    case CaptureStart::Delivered: return true;
    case CaptureStart::ReadImage: break;
    }
    const unsigned char type = capture.Status().reportedType;
    if (kGpifTypes.Contains(type)) return ReadGpifImage(device, 1, image.format, imageBuffer, image.size);
    if (kFinishedImageTypes.Contains(type))
        return ReadFinishedImage(device, static_cast<int>(kBlockSize), static_cast<int>(image.size / kBlockSize),
                                 imageBuffer);
    if (kSingleReadTypes.Contains(type)) return ReadExactly(device, imageBuffer, image.size);
    if (!ReadRows(device, imageBuffer, kBlockSize, image.size / kBlockSize)) return false;
    if (!kFirstGenerationTypes.Contains(type)) ReverseInvert(imageBuffer, image.size);
    return true;
}

}  // namespace fpcard::detail
