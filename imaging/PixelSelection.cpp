#include "imaging/PixelSelection.h"

#include "imaging/Simd.h"

namespace fpcard::detail {
namespace {

void SelectRun(unsigned char* out, const unsigned char* row, const unsigned short* columns, std::size_t count) {
    for (std::size_t c = 0; c < count; ++c) out[c] = row[columns[c]];
}

#if defined(FPCARD_SSSE3)
FPCARD_TARGET_SSSE3 void SelectRunsSsse3(unsigned char* buffer, const unsigned short* rows, std::size_t rowCount,
                                         const unsigned short* columns, std::size_t columnCount,
                                         const unsigned short* first, const unsigned char*,
                                         const signed char* masks) {
    const std::size_t runs = columnCount / kRunPixels;
    unsigned char* out = buffer;
    for (std::size_t r = 0; r < rowCount; ++r) {
        const std::size_t rowStart = std::size_t{SENSOR_IMAGE_WIDTH} * rows[r];
        for (std::size_t run = 0; run < runs; ++run, out += kRunPixels) {
            const unsigned char* from = buffer + rowStart + first[run];
            if (rowStart + first[run] + 16 * kRunBlocks > SENSOR_IMAGE_SIZE) {  // would read behind the image
                SelectRun(out, buffer + rowStart, columns + run * kRunPixels, kRunPixels);
                continue;
            }
            // All blocks are loaded before the run is stored; the masks of
            // blocks a run does not reach are all zero lanes.
            const auto* mask = reinterpret_cast<const unsigned char*>(masks + run * kRunBlocks * kRunPixels);
            static_assert(kRunBlocks == 3);
            const __m128i a = _mm_shuffle_epi8(Load16(from), Load16(mask));
            const __m128i b = _mm_shuffle_epi8(Load16(from + 16), Load16(mask + 16));
            const __m128i c = _mm_shuffle_epi8(Load16(from + 32), Load16(mask + 32));
            Store16(out, _mm_or_si128(a, _mm_or_si128(b, c)));
        }
    }
}
#endif

}  // namespace

void SelectPixels(unsigned char* buffer, const unsigned short* rows, std::size_t rowCount,
                  const unsigned short* columns, std::size_t columnCount) {
    unsigned char* out = buffer;
    for (std::size_t r = 0; r < rowCount; ++r, out += columnCount)
        SelectRun(out, buffer + std::size_t{SENSOR_IMAGE_WIDTH} * rows[r], columns, columnCount);
}

void SelectPixelRuns(unsigned char* buffer, const unsigned short* rows, std::size_t rowCount,
                     const unsigned short* columns, std::size_t columnCount, const unsigned short* first,
                     const unsigned char* blocks, const signed char* masks) {
#if defined(FPCARD_SSSE3)
    if (HasSsse3()) return SelectRunsSsse3(buffer, rows, rowCount, columns, columnCount, first, blocks, masks);
#endif
    (void)first;
    (void)masks;
    SelectPixels(buffer, rows, rowCount, columns, columnCount);
}

}  // namespace fpcard::detail
