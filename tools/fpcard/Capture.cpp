#include "Capture.h"

#include "Models.h"
#include "ToolError.h"

#include <fpcard/Constants.h>

namespace fpcard::tool {
namespace {

constexpr std::uint32_t kBlankFlag = 0x8000;

struct StatusWord {
    std::uint8_t type;
    bool blank;
    unsigned widthUnits;
    unsigned heightUnits;
};

StatusWord Decode(std::uint32_t word) {
    return {static_cast<std::uint8_t>(word), (word & kBlankFlag) != 0, (word >> 16) & 0xFF, (word >> 24) & 0xFF};
}

struct Geometry {
    unsigned width;
    unsigned height;
};

// What GetImage delivers: the fixed 256 x 292 image of the second
// generation and of normalised first-generation images, else the rows the
// module reported.
Geometry FullGeometry(const StatusWord& word, bool normalized) {
    const bool rescaled = normalized && OneOf(word.type, {1, 2, 3, 5, 6, 8, 9, 10, 11, 12});
    if (word.blank || IsSecondGeneration(word.type) || rescaled) return {FULL_IMAGE_WIDTH, FULL_IMAGE_HEIGHT};
    return {2 * word.widthUnits, 2 * word.heightUnits};
}

// What GetExtImage delivers: the sensor image of the GPIF models, the
// large frame's 8-unit geometry, or the rows the module reported.
Geometry ExtGeometry(const StatusWord& word) {
    if (HasGpifSensor(word.type)) return {SENSOR_IMAGE_WIDTH, SENSOR_IMAGE_HEIGHT};
    if (HasLargeFrameSensor(word.type)) return {8 * word.widthUnits, 8 * word.heightUnits};
    return {2 * word.widthUnits, 2 * word.heightUnits};
}

}  // namespace

ImageSize ParseImageSize(const std::string& text) {
    for (ImageSize size : {ImageSize::Full, ImageSize::Small, ImageSize::Mini, ImageSize::Ext})
        if (text == ImageSizeName(size)) return size;
    UsageError("--size must be full, small, mini or ext, not '" + text + "'");
}

const char* ImageSizeName(ImageSize size) {
    switch (size) {
    case ImageSize::Full: return "full";
    case ImageSize::Small: return "small";
    case ImageSize::Mini: return "mini";
    case ImageSize::Ext: return "ext";
    }
    return "";
}

CapturedImage CaptureImage(CUSB& device, ImageSize size) {
    std::vector<std::uint8_t> buffer;
    bool captured = false;
    switch (size) {
    case ImageSize::Full:
        buffer.assign(FULL_IMAGE_SIZE, 0xFF);
        captured = device.GetImage(buffer.data(), 0, 0);
        break;
    case ImageSize::Small:
        buffer.assign(SMALL_IMAGE_SIZE, 0xFF);
        captured = device.GetSmallImage(buffer.data(), 0, 0);
        break;
    case ImageSize::Mini:
        buffer.assign(MINI_IMAGE_SIZE, 0xFF);
        captured = device.GetMiniImage(buffer.data(), 0, 0);
        break;
    case ImageSize::Ext:
        buffer.assign(EXT_IMAGE_MAX_SIZE, 0xFF);
        captured = device.GetExtImage(buffer.data(), 0, 0);
        break;
    }
    if (!captured) Fail(std::string("the module delivered no ") + ImageSizeName(size) + " image");

    // The request block still holds the capture's status word.
    const StatusWord word = Decode(device.vendorRequest.data);
    Geometry geometry{64, 64};
    if (size == ImageSize::Small) geometry = {128, 128};
    if (size == ImageSize::Full) geometry = FullGeometry(word, device.normalizeImage);
    if (size == ImageSize::Ext) geometry = ExtGeometry(word);
    const std::size_t pixels = static_cast<std::size_t>(geometry.width) * geometry.height;
    if (pixels == 0 || pixels > buffer.size())
        Fail("the module reported a " + std::to_string(geometry.width) + " x " + std::to_string(geometry.height) + " " +
             ImageSizeName(size) + " image, which does not fit the image buffer");

    CapturedImage result;
    result.blank = word.blank;
    result.reportedType = word.type;
    result.image.width = geometry.width;
    result.image.height = geometry.height;
    buffer.resize(pixels);
    result.image.pixels = std::move(buffer);
    return result;
}

}  // namespace fpcard::tool
