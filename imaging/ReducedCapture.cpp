#include "imaging/ReducedCapture.h"

#include "device/AnnouncedTransfer.h"
#include "imaging/CaptureSession.h"
#include "imaging/Orientation.h"
#include "imaging/ReadPaths.h"
#include "platform/Resources.h"

#include <cstring>

namespace fpcard::detail {
namespace {

constexpr std::size_t kBlockSize = 512;

bool ReadFromGpifFrame(CUSB& device, const ReducedImage& image, unsigned char* imageBuffer) {
    platform::Buffer frame(GPIF_FRAME_SIZE);
    if (!frame) return false;
    if (!device.GetGpifFrame(frame.Data(), 1)) return false;
    if (!(device.*image.format)(frame.Data())) return false;
    std::memcpy(imageBuffer, frame.Data(), image.size);
    return true;
}

bool ReadFinishedImage(CUSB& device, const ReducedImage& image, unsigned char* imageBuffer) {
    platform::Buffer read(image.size);
    if (!read) return false;
    const int blocks = static_cast<int>(image.size / kBlockSize);
    if (!device.SyncReadIO(read.Data(), static_cast<int>(kBlockSize), blocks, 1)) return false;
    std::memcpy(imageBuffer, read.Data(), image.size);
    return true;
}

bool ReadInBlocks(CUSB& device, const ReducedImage& image, unsigned char* imageBuffer) {
    for (std::size_t at = 0; at < image.size; at += kBlockSize)
        if (!BlockingRead(device, imageBuffer + at, kBlockSize)) return false;
    return true;
}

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
    if (kGpifTypes.Contains(type)) return ReadFromGpifFrame(device, image, imageBuffer);
    if (kFinishedImageTypes.Contains(type)) return ReadFinishedImage(device, image, imageBuffer);
    if (kSingleReadTypes.Contains(type)) return BlockingRead(device, imageBuffer, static_cast<unsigned>(image.size));
    if (!ReadInBlocks(device, image, imageBuffer)) return false;
    if (!kFirstGenerationTypes.Contains(type)) ReverseInvert(imageBuffer, image.size);
    return true;
}

}  // namespace fpcard::detail
