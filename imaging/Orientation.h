#pragma once

// The orientation transforms that turn raw sensor rows into the delivered
// orientation. Rows are `length` bytes; to invert a byte is to replace v
// by 255 - v.

#include <cstddef>

namespace fpcard::detail {

// Reverses every row in place; the middle byte of an odd row stays put.
void MirrorRows(unsigned char* image, std::size_t length, std::size_t rows);

// One raw line into one target row, reversed and inverted.
void MirrorInvertLine(const unsigned char* line, unsigned char* row, std::size_t length);

// Reverses `size` bytes end to end and inverts them: a turn by 180 degrees
// of an inverted image.
void ReverseInvert(unsigned char* bytes, std::size_t size);

// One line of 2 x `length` bytes, two 4-bit samples per pixel (low nibble
// first), into one target row filled from its end and inverted.
void PackNibblePairs(const unsigned char* line, unsigned char* row, std::size_t length);

}  // namespace fpcard::detail
