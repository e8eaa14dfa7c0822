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
                                         const unsigned short* first, const unsigned char* blocks,
                                         const signed char* masks) {
    const std::size_t runs = columnCount / kRunPixels;
    unsigned char* out = buffer;
    for (std::size_t r = 0; r < rowCount; ++r) {
        const std::size_t rowStart = std::size_t{SENSOR_IMAGE_WIDTH} * rows[r];
        for (std::size_t run = 0; run < runs; ++run, out += kRunPixels) {
            const unsigned char* from = buffer + rowStart + first[run];
            const std::size_t n = blocks[run];
            if (rowStart + first[run] + 16 * n > SENSOR_IMAGE_SIZE) {  // would read behind the image
                SelectRun(out, buffer + rowStart, columns + run * kRunPixels, kRunPixels);
                continue;
            }
            const signed char* mask = masks + run * kRunBlocks * kRunPixels;
            // Every block is loaded before the run is stored.
            __m128i v = _mm_shuffle_epi8(Load16(from), Load16(reinterpret_cast<const unsigned char*>(mask)));
            for (std::size_t b = 1; b < n; ++b)
                v = _mm_or_si128(v, _mm_shuffle_epi8(Load16(from + 16 * b),
                                                     Load16(reinterpret_cast<const unsigned char*>(mask + 16 * b))));
            Store16(out, v);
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
    (void)blocks;
    (void)masks;
    SelectPixels(buffer, rows, rowCount, columns, columnCount);
}

}  // namespace fpcard::detail
