#pragma once

// Grey-scale images to files: PNG (8-bit grey) through libpng for a name
// ending in ".png" (and for "-", standard output), binary PGM for ".pgm".

#include <cstdint>
#include <string>
#include <vector>

namespace fpcard::tool {

struct GreyImage {
    unsigned width = 0;
    unsigned height = 0;
    std::vector<std::uint8_t> pixels;  // width x height, row-major
};

enum class ImageFormat { Png, Pgm };

// The format of a file name; a usage error for any other extension.
ImageFormat FormatForPath(const std::string& path);
// Writes atomically; fails with a line naming the file.
void WriteImageFile(const std::string& path, const GreyImage& image);

}  // namespace fpcard::tool
