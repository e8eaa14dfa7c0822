#pragma once

// The vector helpers of the image transforms. SSE2 is part of every x86-64
// processor and is used whenever the compiler targets one; SSSE3 and AVX2
// (byte shuffles) are used only in functions compiled for them, called
// after a run-time check of the processor. Every transform keeps a scalar
// path for other targets, and every path is chosen per call (Vectors), so
// that a cap can steer the tests through each of them.

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define FPCARD_SSE2 1
#include <emmintrin.h>
#if defined(_MSC_VER) && !defined(__clang__)
#include <intrin.h>
#endif
#endif

// Byte shuffles in functions of their own, marked for SSSE3: GCC and Clang.
#if defined(FPCARD_SSE2) && (defined(__GNUC__) || defined(__clang__))
#define FPCARD_SSSE3 1
#define FPCARD_TARGET_SSSE3 __attribute__((target("ssse3")))
#include <tmmintrin.h>
// 32-byte shuffles, the same way, for AVX2.
#define FPCARD_AVX2 1
#define FPCARD_TARGET_AVX2 __attribute__((target("avx2")))
#include <immintrin.h>
#endif

// A loop written once for several instruction sets is inlined into the
// function compiled for each.
#if defined(__GNUC__) || defined(__clang__)
#define FPCARD_INLINE inline __attribute__((always_inline))
#else
#define FPCARD_INLINE inline
#endif

namespace fpcard::detail {

// The instruction sets the transforms may use, each including the ones
// before it.
enum class VectorLevel { Scalar, Sse2, Ssse3, Avx2 };

// The highest level that the build and the processor (checked once) both
// have, and that no cap excludes.
VectorLevel Vectors();
inline bool UseSse2() { return Vectors() >= VectorLevel::Sse2; }
inline bool UseSsse3() { return Vectors() >= VectorLevel::Ssse3; }
inline bool UseAvx2() { return Vectors() >= VectorLevel::Avx2; }

// Keeps the transforms at `level` or below from now on, so that the tests
// can run every path on one machine.
void CapVectors(VectorLevel level);

#if defined(FPCARD_SSE2)

inline __m128i Load16(const unsigned char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store16(unsigned char* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// The index of the lowest set bit of a non-zero mask.
inline unsigned LowestBit(unsigned mask) {
#if defined(_MSC_VER) && !defined(__clang__)
    unsigned long index;
    _BitScanForward(&index, mask);
    return static_cast<unsigned>(index);
#else
    return static_cast<unsigned>(__builtin_ctz(mask));
#endif
}

// 255 - v for every byte.
inline __m128i Inverted16(__m128i v) { return _mm_xor_si128(v, _mm_set1_epi8(-1)); }

// The 16 bytes in reverse order.
inline __m128i Reversed16(__m128i v) {
    v = _mm_shuffle_epi32(v, _MM_SHUFFLE(0, 1, 2, 3));
    v = _mm_shufflelo_epi16(v, _MM_SHUFFLE(2, 3, 0, 1));
    v = _mm_shufflehi_epi16(v, _MM_SHUFFLE(2, 3, 0, 1));
    return _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
}

#endif

#if defined(FPCARD_AVX2)
FPCARD_TARGET_AVX2 inline __m256i Load32(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
FPCARD_TARGET_AVX2 inline void Store32(unsigned char* p, __m256i v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}
#endif

}  // namespace fpcard::detail
