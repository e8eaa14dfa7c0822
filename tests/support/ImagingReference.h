#pragma once

// Plain references of what the library does to image bytes, written from
// the pixel formulas one pixel at a time, for the imaging tests.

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

}  // namespace fpcard::testing
