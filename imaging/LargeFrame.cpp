#include "imaging/LargeFrame.h"

#include "imaging/Simd.h"

#include <cstring>

namespace fpcard::detail {
namespace {

constexpr std::size_t kMarkLength = sizeof GAP_LINE_MARK;
static_assert(sizeof IMAGE_LINE_MARK == kMarkLength);

bool MarkAt(const unsigned char* frame, std::size_t at, const unsigned char (&mark)[kMarkLength]) {
    return std::memcmp(frame + at, mark, kMarkLength) == 0;
}

// Both markers are FF FF 00 00 00 00 and two bytes of their own. A marker
// at q has zero bytes at q + 2 to q + 5, so the 16-bit word at the even
// position e = q + 2 (q even) or e = q + 3 (q odd) is zero, and the byte at
// e - 2 is FF. The scan looks for such words first, many bytes a step, and
// tests the whole marker only at q = e - 3 and q = e - 2.
bool MarkerAt(const unsigned char* frame, std::size_t q) {
    return MarkAt(frame, q, GAP_LINE_MARK) || MarkAt(frame, q, IMAGE_LINE_MARK);
}

// The marker of the zero word at e (e >= 2), q in [from, last], or kNoStop.
std::size_t CheckWord(const unsigned char* frame, std::size_t e, std::size_t from, std::size_t last) {
    if (e >= 3 && e - 3 >= from && e - 3 <= last && MarkerAt(frame, e - 3)) return e - 3;
    if (e - 2 >= from && e - 2 <= last && MarkerAt(frame, e - 2)) return e - 2;
    return kNoStop;
}

#if defined(FPCARD_SSE2)
// The zero words among the 8 at frame + e whose byte two before is FF, as
// a mask with the bit of the word's first byte set.
int Candidates(const unsigned char* frame, std::size_t e) {
    const __m128i zeroWords = _mm_cmpeq_epi16(Load16(frame + e), _mm_setzero_si128());
    const __m128i ones = _mm_cmpeq_epi8(Load16(frame + e - 2), _mm_set1_epi8(-1));
    // The FF test holds for the word when its low byte (e - 2 + 2k) is FF.
    const __m128i both = _mm_and_si128(zeroWords, _mm_and_si128(ones, _mm_set1_epi16(0x00FF)));
    return _mm_movemask_epi8(both);
}
#endif

// The first position q >= from with a whole marker at q (q + 8 <= size),
// or kNoStop.
std::size_t NextMarker(const unsigned char* frame, std::size_t size, std::size_t from) {
    if (size < kMarkLength || from > size - kMarkLength) return kNoStop;
    const std::size_t last = size - kMarkLength;  // last position a marker fits
    const std::size_t lastWord = last + 3;        // e of a marker at `last`, at most
    std::size_t e = (from + 3) & ~std::size_t{1};  // e of a marker at `from`, at least
#if defined(FPCARD_SSE2)
    constexpr std::size_t kStep = 64;
    // Vectors read bytes e - 2 to e + 63: all inside the frame while e + 64 <= size.
    for (const bool vectors = UseSse2(); vectors && e + kStep <= size && e + kStep <= lastWord + 2; e += kStep) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i any = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi16(Load16(frame + e), zero), _mm_cmpeq_epi16(Load16(frame + e + 16), zero)),
            _mm_or_si128(_mm_cmpeq_epi16(Load16(frame + e + 32), zero),
                         _mm_cmpeq_epi16(Load16(frame + e + 48), zero)));
        if (_mm_movemask_epi8(any) == 0) continue;
        for (std::size_t part = 0; part < kStep; part += 16) {
            for (unsigned mask = static_cast<unsigned>(Candidates(frame, e + part)); mask != 0; mask &= mask - 1) {
                const std::size_t q = CheckWord(frame, e + part + LowestBit(mask), from, last);
                if (q != kNoStop) return q;
            }
        }
    }
#endif
    for (; e <= lastWord && e + 1 < size; e += 2) {
        if (frame[e] != 0 || frame[e + 1] != 0 || frame[e - 2] != 0xFF) continue;
        const std::size_t q = CheckWord(frame, e, from, last);
        if (q != kNoStop) return q;
    }
    return kNoStop;
}

}  // namespace

std::size_t LocateImage(const unsigned char* frame, std::size_t size, LocateRule rule) {
    bool gapSeen = false;
    bool firstMarkerSeen = false;
    std::size_t p = 0;
    while ((p = NextMarker(frame, size, p)) != kNoStop) {
        if (MarkAt(frame, p, GAP_LINE_MARK)) {
            gapSeen = true;
            p += LARGE_FRAME_LINE;
        } else if (gapSeen) {  // an image marker
            if (rule == LocateRule::RepeatedRead || firstMarkerSeen) return p;
            firstMarkerSeen = true;
            p += kLargeFrameSkip;
        } else {  // an image marker before any gap line is passed over
            ++p;
        }
    }
    return kNoStop;
}

void ExtractImage(const unsigned char* frame, std::size_t size, std::size_t stop, std::size_t lines,
                  std::size_t width, unsigned char* target) {
    const std::size_t lineBytes = kMarkLength + 2 * width;
    for (std::size_t n = 0; n < lines; ++n) {
        const std::size_t at = stop + LARGE_FRAME_LINE * n;
        if (at > size || size - at < lineBytes || !MarkAt(frame, at, IMAGE_LINE_MARK)) return;
        const unsigned char* samples = frame + at + kMarkLength;
        unsigned char* row = target + (lines - 1 - n) * width;
        std::size_t k = 0;
#if defined(FPCARD_SSE2)
        const __m128i firstBytes = _mm_set1_epi16(0x00FF);
        for (const bool vectors = UseSse2(); vectors && k + 16 <= width; k += 16) {
            const __m128i low = _mm_and_si128(Load16(samples + 2 * k), firstBytes);
            const __m128i high = _mm_and_si128(Load16(samples + 2 * k + 16), firstBytes);
            Store16(row + k, Inverted16(_mm_packus_epi16(low, high)));
        }
#endif
        for (; k < width; ++k) row[k] = static_cast<unsigned char>(255 - samples[2 * k]);
    }
}

}  // namespace fpcard::detail
