#pragma once

// Read paths that several captures share.

#include <fpcard/CUSB.h>

#include <cstddef>

namespace fpcard::detail {

// The line buffer of the captures that read one line at a time.
constexpr std::size_t kLineBufferSize = 712;

// `rowCount` blocking reads of `rowSize` bytes each, one after the other
// into `target`. False at the first read that fails.
bool ReadRows(CUSB& device, unsigned char* target, std::size_t rowSize, std::size_t rowCount);

// One GPIF frame into a frame buffer of its own, reduced by `format` when
// given, and its first `size` bytes to `target`. The device is closed.
bool ReadGpifImage(CUSB& device, unsigned char timed, bool (CUSB::*format)(unsigned char*), unsigned char* target,
                   std::size_t size);

// The finished image of blockSize x blockCount bytes in one timed read
// into a read buffer of its own, then to `target`. The device is closed.
bool ReadFinishedImage(CUSB& device, int blockSize, int blockCount, unsigned char* target);

}  // namespace fpcard::detail
