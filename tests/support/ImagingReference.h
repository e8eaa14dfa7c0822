#pragma once

// Plain references of what the library does to image bytes, written from
// the pixel formulas one pixel at a time, for the imaging tests.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fpcard::testing {

using Bytes = std::vector<std::uint8_t>;

// Random bytes from a seed.
Bytes RandomBytes(std::size_t size, std::uint32_t seed);

// Sensor image pixel (r, c) of a GPIF frame.
std::uint8_t GpifPixel(const Bytes& frame, int r, int c);

// The sensor rows and columns that make up the full, small and mini images.
std::vector<int> FullColumns();
std::vector<int> SmallRows();
std::vector<int> SmallColumns();
std::vector<int> MiniRows();
std::vector<int> MiniColumns();
// The selected pixels of a 356-wide sensor image.
Bytes Select(const Bytes& sensor, const std::vector<int>& rows, const std::vector<int>& columns);
Bytes ReferenceFull(const Bytes& sensor);
Bytes ReferenceSmall(const Bytes& sensor);
Bytes ReferenceMini(const Bytes& sensor);

// The fixed-point rescaler, in 32-bit integers.
Bytes ReferenceScale(const std::uint8_t* source, int sourceWidth, int sourceHeight, int targetWidth,
                     int targetHeight);

Bytes Mirrored(Bytes image, int rowLength);
Bytes ReversedInverted(Bytes bytes);

// The plain forms of the transforms, one byte at a time in the order the
// steps are described, as the library did them before they were vectorised.

// A GPIF frame unpacked in place with a work area: the second half over the
// first, lines 1 to 292 into the work area, each row's 356 pixels back to
// the frame, then every row reversed and complemented.
void PlainUnpackGpifFrame(std::uint8_t* frame);
// Row mirror with inversion of one line into one row.
void PlainMirrorInvertLine(const std::uint8_t* line, std::uint8_t* row, std::size_t length);
// Nibble-pair packing of one line of 2 x length bytes into one row.
void PlainPackNibblePairs(const std::uint8_t* line, std::uint8_t* row, std::size_t length);
// The large-frame locator, testing both markers at every position it
// visits; `repeated` selects the repeated-read rule. SIZE_MAX: no stop.
std::size_t PlainLocateImage(const std::uint8_t* frame, std::size_t size, bool repeated);
// The large-frame extraction, sample by sample.
void PlainExtractImage(const std::uint8_t* frame, std::size_t size, std::size_t stop, std::size_t lines,
                       std::size_t width, std::uint8_t* target);

}  // namespace fpcard::testing
