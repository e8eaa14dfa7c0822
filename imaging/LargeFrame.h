#pragma once

// The large frame of the extended capture of types 27, 30 and 31: a stream
// of 1716-byte lines, each starting with a gap or an image line marker.
// Locating the image, accepting its position, and extracting it.

#include <fpcard/Constants.h>

#include <cstddef>

namespace fpcard::detail {

// After the first image marker of a first read the locator jumps this far
// (524 lines) and takes the next image marker.
constexpr std::size_t kLargeFrameSkip = 899184;
// The latest accepted start: 480 lines must follow it in the frame.
constexpr std::size_t kLargeFrameLatestStop = 1875584;
// The widest image line that fits the line pitch: 8 marker bytes and two
// bytes per pixel.
constexpr std::size_t kLargeFrameMaxWidth = (LARGE_FRAME_LINE - 8) / 2;
constexpr std::size_t kNoStop = static_cast<std::size_t>(-1);

enum class LocateRule {
    FirstRead,     // skip the first image marker's line run, stop at the next
    RepeatedRead,  // stop at the first image marker
};

// The position of the image's first line, or kNoStop. Image markers count
// only once a gap line has been seen.
std::size_t LocateImage(const unsigned char* frame, std::size_t size, LocateRule rule);

inline bool AcceptStop(std::size_t stop) { return stop <= kLargeFrameLatestStop; }

// Writes `lines` rows of `width` pixels, the first line found into the
// bottom row, inverted; stops at the first line that is no complete image
// line of the frame (rows not reached keep what they held).
void ExtractImage(const unsigned char* frame, std::size_t size, std::size_t stop, std::size_t lines,
                  std::size_t width, unsigned char* target);

}  // namespace fpcard::detail
