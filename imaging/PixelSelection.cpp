#include "imaging/PixelSelection.h"

#include "imaging/Simd.h"

namespace fpcard::detail {
namespace {

void SelectRun(unsigned char* out, const unsigned char* row, const unsigned short* columns, std::size_t count) {
    for (std::size_t c = 0; c < count; ++c) out[c] = row[columns[c]];
}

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
                SelectRun(out, buffer + rowStart, columns + run * kRunPixels, kRunPixels);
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

#if defined(FPCARD_AVX2)
// 16 bytes at `low` and 16 at `high` in one 32-byte vector.
#define FPCARD_BOTH(low, high) _mm256_inserti128_si256(_mm256_castsi128_si256(Load16(low)), Load16(high), 1)
#define FPCARD_MASK(m) _mm256_loadu_si256(reinterpret_cast<const __m256i*>(m))

FPCARD_TARGET_AVX2 void SelectRunsAvx2(unsigned char* buffer, const unsigned short* rows, std::size_t rowCount,
                                       const unsigned short* columns, std::size_t columnCount,
                                       const unsigned short* first, const signed char* masks) {
    static_assert(kRunBlocks == 3);
    const std::size_t runs = columnCount / kRunPixels;
    unsigned char* out = buffer;
    for (std::size_t r = 0; r < rowCount; ++r) {
        const std::size_t rowStart = std::size_t{SENSOR_IMAGE_WIDTH} * rows[r];
        for (std::size_t run = 0; run < runs; run += 2, out += 2 * kRunPixels) {
            if (!BlocksFit(rowStart, first[run + 1])) {  // the second run reads further
                SelectRun(out, buffer + rowStart, columns + run * kRunPixels, 2 * kRunPixels);
                continue;
            }
            const unsigned char* x = buffer + rowStart + first[run];
            const unsigned char* y = buffer + rowStart + first[run + 1];
            const __m256i a = _mm256_shuffle_epi8(FPCARD_BOTH(x, y), FPCARD_MASK(PairMasks(masks, run / 2, 0)));
            const __m256i b = _mm256_shuffle_epi8(FPCARD_BOTH(x + 16, y + 16), FPCARD_MASK(PairMasks(masks, run / 2, 1)));
            const __m256i c = _mm256_shuffle_epi8(FPCARD_BOTH(x + 32, y + 32), FPCARD_MASK(PairMasks(masks, run / 2, 2)));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_or_si256(a, _mm256_or_si256(b, c)));
        }
    }
}
#undef FPCARD_BOTH
#undef FPCARD_MASK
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
                     const signed char* masks) {
#if defined(FPCARD_AVX2)
    if (UseAvx2()) return SelectRunsAvx2(buffer, rows, rowCount, columns, columnCount, first, masks);
#endif
#if defined(FPCARD_SSSE3)
    if (UseSsse3()) return SelectRunsSsse3(buffer, rows, rowCount, columns, columnCount, first, masks);
#endif
    (void)first;
    (void)masks;
    SelectPixels(buffer, rows, rowCount, columns, columnCount);
}

}  // namespace fpcard::detail
