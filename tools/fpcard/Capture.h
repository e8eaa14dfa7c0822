#pragma once

// One image capture through the library, with the image's geometry worked
// out from the capture status word the module answered with.

#include "ImageFile.h"

#include <fpcard/CUSB.h>

#include <cstdint>
#include <string>

namespace fpcard::tool {

enum class ImageSize { Full, Small, Mini, Ext };

ImageSize ParseImageSize(const std::string& text);
const char* ImageSizeName(ImageSize size);

struct CapturedImage {
    GreyImage image;
    bool blank = false;           // the module delivered no image (no finger)
    std::uint8_t reportedType = 0;
};

// Fails with a line when the capture fails or the module reports a
// geometry that does not fit the image.
CapturedImage CaptureImage(CUSB& device, ImageSize size);

}  // namespace fpcard::tool
