// Module::Capture: one of the four captures, its image's geometry worked
// out from the capture status word and the model table, and the wait for
// a finger.

#include <fpcard/CUSB.h>
#include <fpcard/Module.h>

#include "application/Failure.h"
#include "device/ModelTable.h"
#include "imaging/CaptureSession.h"

namespace fpcard {
namespace {

using application::BeginCall;
using application::Fault;

// The default of 0 x 0 stands for "no geometry"; CaptureOnce turns such a result into an error
// instead of an image.
struct Geometry {
    unsigned width = 0;
    unsigned height = 0;
};

const char* SizeName(ImageSize size) {
    switch (size) {
    case ImageSize::Full: return "full";
    case ImageSize::Small: return "small";
    case ImageSize::Mini: return "mini";
    case ImageSize::Ext: return "extended";
    }
    return "";
}

// Gives the room the capture call for this size may fill, before anything is known of the image.
// The extended capture gets its maximum, because its real size shows only in the status word
// afterwards; CaptureOnce then trims the buffer to the geometry.
std::size_t BufferSize(ImageSize size) {
    switch (size) {
    case ImageSize::Full: return FULL_IMAGE_SIZE;
    case ImageSize::Small: return SMALL_IMAGE_SIZE;
    case ImageSize::Mini: return MINI_IMAGE_SIZE;
    case ImageSize::Ext: return EXT_IMAGE_MAX_SIZE;
    }
    return 0;
}

// The call chosen here writes into a buffer that BufferSize measured for the same size, so the two
// switches have to stay in step. A new ImageSize needs a case in SizeName and GeometryOf as well.
bool RunCapture(CUSB& device, ImageSize size, unsigned char* buffer) {
    switch (size) {
    case ImageSize::Full: return device.GetImage(buffer, 0, 0);
    case ImageSize::Small: return device.GetSmallImage(buffer, 0, 0);
    case ImageSize::Mini: return device.GetMiniImage(buffer, 0, 0);
    case ImageSize::Ext: return device.GetExtImage(buffer, 0, 0);
    }
    return false;
}

// What the capture delivered, from the status word it answered with.
Geometry GeometryOf(ImageSize size, const detail::CaptureStatus& status, bool normalized) {
    // Null when the reported type is not in the table, so each use of the row below tests it
    // first.
    const detail::ModelRow* row = detail::FindModelRow(status.reportedType);
    // Here a unit stands for two pixels: 64 x 72 units make 128 x 144 pixels.
    const Geometry reported{2u * status.widthUnits, 2u * status.heightUnits};
    switch (size) {
    case ImageSize::Small: return {128, 128};
    case ImageSize::Mini: return {64, 64};
    case ImageSize::Full: {
        // The second generation delivers 256 x 292, and so does a rescaled
        // first-generation image and a blank one; else the rows as read.
        const bool rescaled = normalized && row && row->scale != detail::ScaleWindow::None;
        // The `!row` test must come before the generation is read through the pointer. An unknown
        // type therefore gets the full size as well.
        if (status.blankImage || !row || row->generation == Generation::Second || rescaled)
            return {FULL_IMAGE_WIDTH, FULL_IMAGE_HEIGHT};
        return reported;
    }
    case ImageSize::Ext: {
        Geometry geometry = reported;
        // On this path the units in the status word are not used at all; the size is the sensor's
        // fixed one.
        if (row && row->path == detail::ReadPath::Gpif) geometry = {SENSOR_IMAGE_WIDTH, SENSOR_IMAGE_HEIGHT};
        // On this path a unit stands for eight pixels, not two: 32 x 36 units make 256 x 288,
        // where `reported` would say 64 x 72.
        if (row && row->path == detail::ReadPath::LargeFrame) geometry = {8u * status.widthUnits, 8u * status.heightUnits};
        // A blank image is 255 throughout: without a geometry of its own
        // it is given the sensor's.
        const std::size_t pixels = std::size_t{geometry.width} * geometry.height;
        // A blank image keeps its reported geometry only from 1 pixel up to EXT_IMAGE_MIN_SIZE; a
        // status with 0 units takes the replacement.
        if (status.blankImage && (pixels == 0 || pixels > EXT_IMAGE_MIN_SIZE))
            geometry = {SENSOR_IMAGE_WIDTH, SENSOR_IMAGE_HEIGHT};
        return geometry;
    }
    }
    return {};
}

// Makes one capture and builds the Image from two sources: the pixels from the buffer, the
// geometry and the flags from the status word left in the device's request block. Another request
// on the device between the capture and that read would put a different word there.
Result<Image> CaptureOnce(CUSB& device, ImageSize size) {
    const std::string what = std::string("cannot capture the ") + SizeName(size) + " image";
    // Bytes the capture call does not write stay at 255, the value of a blank image.
    std::vector<std::uint8_t> buffer(BufferSize(size), 0xFF);
    // Empties the trace, so that the failure test below speaks of this capture and not of an
    // earlier call.
    BeginCall();
    if (!RunCapture(device, size, buffer.data())) {
        // With a failure in the trace ModuleFailure finds its own cause, so the quiet reason and
        // text passed along are not reached.
        if (application::TraceShowsFailure())
            return application::ModuleFailure(device, what, Reason::TransportError, "");
        // The transfers went through: the module said no, or answered with
        // an image the library does not read.
        if (device.vendorRequest.data == 0)
            return Fault(Reason::ModuleRefused, what + ": the module refused the capture request");
        const detail::CaptureStatus status = detail::CaptureStatus::FromWord(device.vendorRequest.data);
        const detail::ModelRow* row = detail::FindModelRow(status.reportedType);
        if (row && row->path == detail::ReadPath::LargeFrame && size == ImageSize::Full)
            return Fault(Reason::NotSupported, what + ": module type " + std::to_string(status.reportedType) +
                                                   " (large-frame sensor) delivers its image as the extended capture");
        return Fault(Reason::TransportError, what + ": the module answered with type " +
                                                 std::to_string(status.reportedType) + " and " +
                                                 std::to_string(status.widthUnits) + " x " +
                                                 std::to_string(status.heightUnits) +
                                                 " units, an image the library cannot read");
    }
    // The request block still holds the capture's status word.
    const detail::CaptureStatus status = detail::CaptureStatus::FromWord(device.vendorRequest.data);
    const Geometry geometry = GeometryOf(size, status, device.normalizeImage);
    const std::size_t pixels = std::size_t{geometry.width} * geometry.height;
    // Keeps the resize below from growing the buffer, which would add pixels that no capture
    // delivered.
    if (pixels == 0 || pixels > buffer.size())
        return Fault(Reason::TransportError, what + ": the module reported a " + std::to_string(geometry.width) +
                                                 " x " + std::to_string(geometry.height) +
                                                 " image, which does not fit the image buffer");
    Image image;
    image.size = size;
    image.width = geometry.width;
    image.height = geometry.height;
    image.blank = status.blankImage;
    image.reportedType = status.reportedType;
    buffer.resize(pixels);
    image.pixels = std::move(buffer);
    return image;
}

}  // namespace

// Captures once and, while the image is blank and waiting time is left, pauses and captures again.
// When the time runs out the last blank image is returned as a success with its `blank` flag set;
// a failed capture ends the wait at once.
Result<Image> Module::Capture(ImageSize size, const CaptureOptions& options) {
    if (!device_) return Fault(Reason::NoModule, "cannot capture: no module is open");
    // With an interval of 0 `waited` would never grow, and the loop below would not end while the
    // images stay blank.
    if (options.waitMs > 0 && options.pollIntervalMs == 0)
        return Fault(Reason::InvalidArgument, "waiting for a finger needs a poll interval above 0 ms");
    // Has to be set before the capture, since CaptureOnce reads it again to work out the geometry.
    device_->normalizeImage = options.normalize;
    Result<Image> image = CaptureOnce(*device_, size);
    // Only the pauses are counted, not the time the captures take. With waitMs 1000 and an
    // interval of 300 `waited` runs 0, 300, 600, 900: four more captures and 1200 ms of pauses.
    for (unsigned waited = 0; image && image->blank && waited < options.waitMs; waited += options.pollIntervalMs) {
        Pause(options.pollIntervalMs);
        image = CaptureOnce(*device_, size);
    }
    return image;
}

}  // namespace fpcard
