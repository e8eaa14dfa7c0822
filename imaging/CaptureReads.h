#pragma once

// Read paths that several captures share. A capture never delivers a
// partial image as a good one: where the read path fixes how many bytes
// the image needs, a read that delivers fewer fails the capture as a
// failed read does.

#include <fpcard/CUSB.h>

#include <cstddef>

namespace fpcard::detail {

// The line buffer of the captures that read one line at a time.
constexpr std::size_t kLineBufferSize = 712;

// One blocking read of exactly `size` bytes into `target` (the caller's
// buffer); false when it fails or delivers fewer.
bool ReadExactly(CUSB& device, unsigned char* target, std::size_t size);

// One blocking read of exactly `size` bytes into a line buffer, which is
// zero-filled first; false when it fails or delivers fewer.
bool ReadLine(CUSB& device, unsigned char* line, std::size_t size);

// `rowCount` blocking reads of `rowSize` bytes each, one after the other
// into `target`. False at the first read that fails or comes short.
bool ReadRows(CUSB& device, unsigned char* target, std::size_t rowSize, std::size_t rowCount);

// One GPIF frame into a zero-filled frame buffer of its own, reduced by
// `format` when given, and its first `size` bytes to `target`; false when
// the frame read fails or comes short. The device is closed.
bool ReadGpifImage(CUSB& device, unsigned char timed, bool (CUSB::*format)(unsigned char*), unsigned char* target,
                   std::size_t size);

// The finished image of blockSize x blockCount bytes in one timed read
// into a zero-filled read buffer of its own, then to `target`; false when
// the read fails or comes short. The device is closed.
bool ReadFinishedImage(CUSB& device, int blockSize, int blockCount, unsigned char* target);

}  // namespace fpcard::detail
