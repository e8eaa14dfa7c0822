#include "imaging/PixelSelection.h"

#include "imaging/Simd.h"

namespace fpcard::detail {

namespace {

// The masks of block b of the run pair p: 32 bytes, the first run's 16 first.
const unsigned char* PairMasks(const signed char* masks, std::size_t pair, std::size_t b) {
    return reinterpret_cast<const unsigned char*>(masks + (pair * kRunBlocks + b) * 2 * kRunPixels);
}

// A run whose blocks would reach behind the sensor image (the last runs of
// the last rows) is taken pixel by pixel.
bool BlocksFit(std::size_t rowStart, unsigned short first) {
    return rowStart + first + 16 * kRunBlocks <= SENSOR_IMAGE_SIZE;
}

// Every block of a run (or pair of runs) is loaded before it is stored.
#if defined(FPCARD_SSSE3)
FPCARD_TARGET_SSSE3 void SelectRunsSsse3(unsigned char* buffer, const unsigned short* rows, std::size_t rowCount,
                                         const unsigned short* columns, std::size_t columnCount,
                                         const unsigned short* first, const signed char* masks) {
    static_assert(kRunBlocks == 3);
    const std::size_t runs = columnCount / kRunPixels;
    unsigned char* out = buffer;
    for (std::size_t r = 0; r < rowCount; ++r) {
        const std::size_t rowStart = std::size_t{SENSOR_IMAGE_WIDTH} * rows[r];
        for (std::size_t run = 0; run < runs; ++run, out += kRunPixels) {
            if (!BlocksFit(rowStart, first[run])) {
                SelectRow(out, buffer + rowStart, columns + run * kRunPixels, kRunPixels);
                continue;
            }
            const unsigned char* from = buffer + rowStart + first[run];
            const std::size_t half = (run % 2) * kRunPixels;
            const __m128i a = _mm_shuffle_epi8(Load16(from), Load16(PairMasks(masks, run / 2, 0) + half));
            const __m128i b = _mm_shuffle_epi8(Load16(from + 16), Load16(PairMasks(masks, run / 2, 1) + half));
            const __m128i c = _mm_shuffle_epi8(Load16(from + 32), Load16(PairMasks(masks, run / 2, 2) + half));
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
        SelectRow(out, buffer + std::size_t{SENSOR_IMAGE_WIDTH} * rows[r], columns, columnCount);
}

void SelectRow(unsigned char* out, const unsigned char* row, const unsigned short* columns, std::size_t count) {
    for (std::size_t c = 0; c < count; ++c) out[c] = row[columns[c]];
}

void SelectPixelRuns(unsigned char* buffer, const unsigned short* rows, std::size_t rowCount,
                     const unsigned short* columns, std::size_t columnCount, const unsigned short* first,
                     const signed char* masks) {
#if defined(FPCARD_SSSE3)
    if (UseSsse3()) return SelectRunsSsse3(buffer, rows, rowCount, columns, columnCount, first, masks);
#endif
    (void)first;
    (void)masks;
    SelectPixels(buffer, rows, rowCount, columns, columnCount);
}

}  // namespace fpcard::detail
