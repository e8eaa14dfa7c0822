#include "Capture.h"

#include "ToolError.h"

namespace fpcard::tool {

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

Image CaptureOrFail(Module& module, ImageSize size, const CaptureOptions& options) {
    return Take(module.Capture(size, options));
}

GreyImage ToGrey(const Image& image) {
    GreyImage grey;
    grey.width = image.width;
    grey.height = image.height;
    grey.pixels = image.pixels;
    return grey;
}

}  // namespace fpcard::tool
