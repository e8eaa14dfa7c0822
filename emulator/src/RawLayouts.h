#pragma once

// The raw layouts the sensor streams, each built from the image the host
// is to end up with by undoing what the host's read path does to it.

#include "SensorNoise.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fpcard::emulator::raw {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kSensorWidth = 356;
constexpr std::size_t kSensorHeight = 292;
constexpr std::size_t kGpifFrameSize = 261072;
constexpr std::size_t kLargeFrameSize = 2699264;
constexpr std::size_t kLargeFrameLine = 1716;

// The GPIF frame that unpacks into this 356 x 292 sensor image; the bytes
// that carry no pixel are noise.
Bytes GpifFrame(const Bytes& sensorImage, SensorNoise& noise);

// Reverses each row of `length` bytes (its own inverse).
void MirrorRows(Bytes& image, std::size_t length);
// Reverses all bytes and inverts each but an odd middle one (its own inverse).
void ReverseInvert(Bytes& image);
// Lines that become the rows of `image` when each is reversed and inverted.
Bytes MirroredInvertedLines(const Bytes& image, std::size_t length);
// Lines of two bytes per pixel, low nibble first, that pack into the rows
// of `image` (filled from the row's end, inverted). The upper nibble of
// the second byte, which packing drops, is noise.
Bytes NibbleLines(const Bytes& image, std::size_t length, SensorNoise& noise);

// How a large frame is laid out.
enum class LargeFrameLayout {
    ForFirstRead,     // a leftover image line, 523 gap lines, the image
    ForRepeatedRead,  // a gap line, the image
    TooLate,          // a leftover image line, the image at line 1094
    TooLateRepeated,  // gap lines, the image at line 1094
};
constexpr std::size_t kLateImageLine = 1094;

// A large frame holding `image` (`lines` rows of `width` pixels): image
// lines from its bottom row up, as many as fit into the frame.
Bytes LargeFrame(const Bytes& image, std::size_t width, std::size_t lines, LargeFrameLayout layout,
                 SensorNoise& noise);

}  // namespace fpcard::emulator::raw
