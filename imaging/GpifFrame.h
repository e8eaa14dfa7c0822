#pragma once

// The GPIF frame that second-generation modules stream for one image:
// two halves of GPIF_HALF_SIZE bytes; the second half holds 294 lines of
// 444 bytes, lines 1 to 292 carry the sensor rows, and bytes 84 to 439 of
// such a line are its 356 pixels, last column first, complemented.

#include <fpcard/Constants.h>

#include <cstddef>

namespace fpcard::detail {

constexpr std::size_t kGpifLineLength = 444;
constexpr std::size_t kGpifFirstPixel = 84;   // line offset of sensor column 355
constexpr std::size_t kGpifLastPixel = 439;   // line offset of sensor column 0

// Turns a frame read into `frame` into the sensor image at its start, in
// place. The rest of the first half then holds the second half's bytes of
// the same positions; the second half is only read, so unpacking the same
// frame again gives the same image.
void UnpackGpifFrame(unsigned char* frame);

}  // namespace fpcard::detail
