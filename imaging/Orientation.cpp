#include "imaging/Orientation.h"

#include "imaging/Simd.h"


// Each transform runs 16 bytes at a time where SSE2 is there, and finishes
// the bytes that do not fill a vector (and everything elsewhere) one by one.

namespace fpcard::detail {
namespace {

unsigned char Inverted(unsigned char v) { return static_cast<unsigned char>(255 - v); }

// Bytes k and n - 1 - k change places for k from `from` to n / 2 - 1, and
// are complemented when `invert`.
void SwapEnds(unsigned char* bytes, std::size_t n, std::size_t from, bool invert) {
    for (std::size_t k = from; k < n / 2; ++k) {
        const unsigned char front = bytes[k];
        bytes[k] = invert ? Inverted(bytes[n - 1 - k]) : bytes[n - 1 - k];
        bytes[n - 1 - k] = invert ? Inverted(front) : front;
    }
}

// Reverses `n` bytes in place (complementing them when `invert`).
void ReverseBytes(unsigned char* bytes, std::size_t n, bool invert) {
    std::size_t k = 0;
#if defined(FPCARD_SSE2)
    const __m128i flip = invert ? _mm_set1_epi8(-1) : _mm_setzero_si128();
    // Whole vectors from both ends while they do not meet.
    for (const bool vectors = UseSse2(); vectors && k + 16 <= n / 2; k += 16) {
        const __m128i front = Load16(bytes + k);
        const __m128i back = Load16(bytes + n - 16 - k);
        Store16(bytes + k, _mm_xor_si128(Reversed16(back), flip));
        Store16(bytes + n - 16 - k, _mm_xor_si128(Reversed16(front), flip));
    }
#endif
    SwapEnds(bytes, n, k, invert);
}

#if defined(FPCARD_SSSE3)
// Nibble-pair packing of whole vectors, 16 target bytes a step: the pairs
// are combined in their first byte, and the shuffles take those bytes in
// reverse order. Returns the pixels done.
FPCARD_TARGET_SSSE3 std::size_t PackNibbleVectorsSsse3(const unsigned char* line, unsigned char* row,
                                                       std::size_t length) {
    const __m128i high = _mm_set1_epi16(0x00F0);
    const __m128i second = _mm_setr_epi8(14, 12, 10, 8, 6, 4, 2, 0, -128, -128, -128, -128, -128, -128, -128, -128);
    const __m128i first = _mm_setr_epi8(-128, -128, -128, -128, -128, -128, -128, -128, 14, 12, 10, 8, 6, 4, 2, 0);
    std::size_t k = 0;
    for (; k + 16 <= length; k += 16) {
        const __m128i a = Load16(line + 2 * k), b = Load16(line + 2 * k + 16);
        // first byte | (second byte << 4, kept to 8 bits), in the first byte
        const __m128i x = _mm_or_si128(a, _mm_and_si128(_mm_srli_epi16(a, 4), high));
        const __m128i y = _mm_or_si128(b, _mm_and_si128(_mm_srli_epi16(b, 4), high));
        const __m128i packed = _mm_or_si128(_mm_shuffle_epi8(y, second), _mm_shuffle_epi8(x, first));
        Store16(row + length - 16 - k, Inverted16(packed));
    }
    return k;
}
#endif

}  // namespace

void MirrorRows(unsigned char* image, std::size_t length, std::size_t rows) {
    for (std::size_t r = 0; r < rows; ++r) ReverseBytes(image + r * length, length, false);
}

void MirrorInvertLine(const unsigned char* line, unsigned char* row, std::size_t length) {
    std::size_t j = 0;
#if defined(FPCARD_SSE2)
    if (UseSse2())
        for (; j + 16 <= length; j += 16) Store16(row + length - 16 - j, Inverted16(Reversed16(Load16(line + j))));
#endif
    for (; j < length; ++j) row[length - 1 - j] = Inverted(line[j]);
}

void ReverseInvert(unsigned char* bytes, std::size_t size) { ReverseBytes(bytes, size, true); }

void PackNibblePairs(const unsigned char* line, unsigned char* row, std::size_t length) {
    std::size_t k = 0;
#if defined(FPCARD_SSSE3)
    if (UseSsse3()) k = PackNibbleVectorsSsse3(line, row, length);
#endif
#if defined(FPCARD_SSE2)
    const __m128i low = _mm_set1_epi16(0x00FF);
    const __m128i high = _mm_set1_epi16(0x00F0);
    auto pack = [&](const unsigned char* pairs) {
        const __m128i v = Load16(pairs);
        // (second byte << 4, kept to 8 bits) | first byte, per 16-bit pair
        return _mm_or_si128(_mm_and_si128(v, low), _mm_and_si128(_mm_srli_epi16(v, 4), high));
    };
    for (const bool vectors = UseSse2(); vectors && k + 16 <= length; k += 16) {
        const __m128i packed = _mm_packus_epi16(pack(line + 2 * k), pack(line + 2 * k + 16));
        Store16(row + length - 16 - k, Inverted16(Reversed16(packed)));
    }
#endif
    for (; k < length; ++k) {
        const auto high = static_cast<unsigned char>(line[2 * k + 1] << 4);
        row[length - 1 - k] = Inverted(static_cast<unsigned char>(high | line[2 * k]));
    }
}

}  // namespace fpcard::detail
