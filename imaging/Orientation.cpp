#include "imaging/Orientation.h"

#include <utility>

namespace fpcard::detail {
namespace {

unsigned char Inverted(unsigned char v) { return static_cast<unsigned char>(255 - v); }

}  // namespace

void MirrorRows(unsigned char* image, std::size_t length, std::size_t rows) {
    for (std::size_t r = 0; r < rows; ++r) {
        unsigned char* row = image + r * length;
        for (std::size_t j = 0; j < length / 2; ++j) std::swap(row[j], row[length - 1 - j]);
    }
}

void MirrorInvertLine(const unsigned char* line, unsigned char* row, std::size_t length) {
    for (std::size_t j = 0; j < length; ++j) row[length - 1 - j] = Inverted(line[j]);
}

void ReverseInvert(unsigned char* bytes, std::size_t size) {
    for (std::size_t k = 0; k < size / 2; ++k) {
        const unsigned char front = bytes[k];
        bytes[k] = Inverted(bytes[size - 1 - k]);
        bytes[size - 1 - k] = Inverted(front);
    }
}

void PackNibblePairs(const unsigned char* line, unsigned char* row, std::size_t length) {
    for (std::size_t k = 0; k < length; ++k) {
        const auto high = static_cast<unsigned char>(line[2 * k + 1] << 4);
        row[length - 1 - k] = Inverted(static_cast<unsigned char>(high | line[2 * k]));
    }
}

}  // namespace fpcard::detail
