#include "imaging/GpifFrame.h"

#include "imaging/Simd.h"

#include <cstring>

// Every sensor row is read straight from its line in the second half and
// written, reversed and complemented, into the first half: the two never
// overlap, so no work area is needed.

namespace fpcard::detail {
namespace {

const unsigned char* SourceLine(const unsigned char* frame, std::size_t row) {
    return frame + GPIF_HALF_SIZE + kGpifLineLength * (row + 1) + kGpifFirstPixel;
}

void UnpackRowsScalar(unsigned char* frame) {
    for (std::size_t row = 0; row < SENSOR_IMAGE_HEIGHT; ++row) {
        const unsigned char* from = SourceLine(frame, row);
        unsigned char* to = frame + SENSOR_IMAGE_WIDTH * row;
        for (std::size_t c = 0; c < SENSOR_IMAGE_WIDTH; ++c)
            to[c] = static_cast<unsigned char>(255 - from[SENSOR_IMAGE_WIDTH - 1 - c]);
    }
}

#if defined(FPCARD_SSE2)
// 356 = 22 x 16 + 4: 22 vectors from the row's start, and one more that
// ends with the row and overlaps the 22nd (it writes the same bytes again).
template <typename Reverse>
FPCARD_INLINE void UnpackRowsVector(unsigned char* frame, Reverse reverse) {
    constexpr std::size_t kWidth = SENSOR_IMAGE_WIDTH;
    static_assert(kWidth >= 16);
    for (std::size_t row = 0; row < SENSOR_IMAGE_HEIGHT; ++row) {
        const unsigned char* from = SourceLine(frame, row);
        unsigned char* to = frame + kWidth * row;
        for (std::size_t c = 0; c + 16 <= kWidth; c += 16)
            Store16(to + c, Inverted16(reverse(Load16(from + kWidth - 16 - c))));
        Store16(to + kWidth - 16, Inverted16(reverse(Load16(from))));
    }
}
#endif

#if defined(FPCARD_SSSE3)
FPCARD_TARGET_SSSE3 void UnpackRowsSsse3(unsigned char* frame) {
    const __m128i order = _mm_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    UnpackRowsVector(frame, [order](__m128i v) FPCARD_TARGET_SSSE3 { return _mm_shuffle_epi8(v, order); });
}
#endif

}  // namespace

void UnpackGpifFrame(unsigned char* frame) {
    // The bytes behind the sensor image keep what the second half holds
    // at the same positions.
    std::memcpy(frame + SENSOR_IMAGE_SIZE, frame + GPIF_HALF_SIZE + SENSOR_IMAGE_SIZE,
                GPIF_HALF_SIZE - SENSOR_IMAGE_SIZE);
#if defined(FPCARD_SSSE3)
    if (UseSsse3()) return UnpackRowsSsse3(frame);
#endif
#if defined(FPCARD_SSE2)
    if (UseSse2()) return UnpackRowsVector(frame, [](__m128i v) { return Reversed16(v); });
#endif
    UnpackRowsScalar(frame);
}

}  // namespace fpcard::detail
