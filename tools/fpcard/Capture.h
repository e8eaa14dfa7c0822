#pragma once

// The names of the image sizes on the command line, and a capture through
// the library that turns its image into the tool's GreyImage.

#include "ImageFile.h"

#include <fpcard/Module.h>

#include <string>

namespace fpcard::tool {

ImageSize ParseImageSize(const std::string& text);
const char* ImageSizeName(ImageSize size);

// The image, or the failure the library names; blank images come back as
// they are (Image::blank).
Image CaptureOrFail(Module& module, ImageSize size, const CaptureOptions& options = {});
GreyImage ToGrey(const Image& image);

}  // namespace fpcard::tool
