// The full image capture (request 0xC6). Second-generation GPIF models
// deliver 256 of the sensor's 356 columns straight away; the others are
// staged first, turned into the delivered orientation there, and handed
// over by the closing step (copied, or rescaled to 256 x 292 with
// normalizeImage).

#include <fpcard/CUSB.h>

#include "imaging/CaptureReads.h"
#include "imaging/CaptureSession.h"
#include "imaging/Normalisation.h"
#include "imaging/Orientation.h"
#include "imaging/ReadPaths.h"
#include "platform/Resources.h"

#include <cstring>

namespace {

using namespace fpcard::detail;
using fpcard::platform::Buffer;


// The staged image and what the closing step needs to deliver it.
struct Staging {
    Buffer image;
    std::size_t rowLength = 0;
    std::size_t rowCount = 0;
    bool succeeded = false;
};

bool ReadMirroredLines(CUSB& device, Staging& staging, unsigned char* imageBuffer) {
    std::memset(imageBuffer, 255, staging.rowLength * staging.rowCount);
    Buffer line(kLineBufferSize, true);
    if (!line) return false;
    for (std::size_t r = 0; r < staging.rowCount; ++r) {
        if (!ReadLine(device, line.Data(), staging.rowLength)) return false;
        MirrorInvertLine(line.Data(), staging.image.Data() + r * staging.rowLength, staging.rowLength);
    }
    return true;
}

// Reads the image of a staging type into the staging image and turns it
// into the delivered orientation.
bool StageImage(CUSB& device, const CaptureStatus& status, Staging& staging, unsigned char* imageBuffer) {
    const unsigned char type = status.reportedType;
    if (kSingleReadTypes.Contains(type)) {
        if (!ReadRows(device, staging.image.Data(), FULL_IMAGE_SIZE / 2, 2)) return false;  // in two halves
    } else if (kFinishedImageTypes.Contains(type)) {
        if (!ReadFinishedImage(device, FULL_IMAGE_WIDTH, FULL_IMAGE_HEIGHT, staging.image.Data())) return false;
    } else if (kLineTypes.Contains(type)) {
        return ReadMirroredLines(device, staging, imageBuffer);
    } else if (!ReadRows(device, staging.image.Data(), 2 * staging.rowLength, status.heightUnits)) {  // two rows a read
        return false;
    }
    if (kReversedTypes.Contains(type))
        ReverseInvert(staging.image.Data(), staging.rowLength * staging.rowCount);
    else
        MirrorRows(staging.image.Data(), staging.rowLength, staging.rowCount);
    return true;
}

bool IsStagingType(unsigned char type) {
    return kFirstGenerationTypes.Contains(type) || kReversedTypes.Contains(type) || kLineTypes.Contains(type) ||
           kSingleReadTypes.Contains(type) || kFinishedImageTypes.Contains(type);
}

// The geometry the staging image receives. The status word comes from the
// device: a geometry that is empty or does not fit the staging image is
// refused (false).
bool StagingGeometry(const CaptureStatus& status, Staging& staging) {
    if (kSingleReadTypes.Contains(status.reportedType) || kFinishedImageTypes.Contains(status.reportedType)) {
        staging.rowLength = FULL_IMAGE_WIDTH;
        staging.rowCount = FULL_IMAGE_HEIGHT;
        return true;
    }
    staging.rowLength = status.RowLength();
    staging.rowCount = status.RowCount();
    return staging.rowLength > 0 && staging.rowCount > 0 && staging.rowLength * staging.rowCount <= FULL_IMAGE_SIZE;
}

// Runs on every way out of GetImage, after its result is settled: delivers
// a staged image, closes the device, then the staging image goes.
class ClosingStep {
public:
    ClosingStep(CUSB& device, const Staging& staging, const CaptureSession& capture, unsigned char* imageBuffer)
        : device_(device), staging_(staging), capture_(capture), imageBuffer_(imageBuffer) {}
    ~ClosingStep() {
        if (staging_.succeeded) {
            const StagedImage staged{staging_.image.Data(), staging_.image.Size(), staging_.rowLength,
                                     staging_.rowCount};
            DeliverStagedImage(capture_.Status().reportedType, staged, device_.normalizeImage, imageBuffer_);
        }
        device_.USBOff();
    }
    ClosingStep(const ClosingStep&) = delete;
    ClosingStep& operator=(const ClosingStep&) = delete;

private:
    CUSB& device_;
    const Staging& staging_;
    const CaptureSession& capture_;
    unsigned char* imageBuffer_;
};

}  // namespace

bool CUSB::GetImage(unsigned char* imageBuffer, unsigned short requestValue, unsigned short requestIndex) {
    Staging staging;  // released last, after the closing step
    CaptureSession capture(*this, 1);
    ClosingStep closing(*this, staging, capture, imageBuffer);
    if (!capture.IsOpen()) return false;
    // Zero-filled: a short geometry never exposes uninitialised memory.
    if (!staging.image.Allocate(FULL_IMAGE_SIZE, true)) return false;

    switch (capture.Request(REQ_GET_IMAGE, requestValue, requestIndex, imageBuffer, FULL_IMAGE_SIZE)) {
    case CaptureStart::Failed: return false;
    case CaptureStart::Delivered: return true;
    case CaptureStart::ReadImage: break;
    }
    const CaptureStatus& status = capture.Status();
    if (kGpifTypes.Contains(status.reportedType))
        return ReadGpifImage(*this, 1, &CUSB::FormatRealImage, imageBuffer, FULL_IMAGE_SIZE);
    if (!IsStagingType(status.reportedType) || !StagingGeometry(status, staging)) return false;
    staging.succeeded = StageImage(*this, status, staging, imageBuffer);
    return staging.succeeded;
}
