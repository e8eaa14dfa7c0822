#include "imaging/Simd.h"

#include <atomic>

namespace fpcard::detail {
namespace {

VectorLevel Available() {
#if defined(FPCARD_AVX2)
    if (__builtin_cpu_supports("avx2")) return VectorLevel::Avx2;
#endif
#if defined(FPCARD_SSSE3)
    if (__builtin_cpu_supports("ssse3")) return VectorLevel::Ssse3;
#endif
#if defined(FPCARD_SSE2)
    return VectorLevel::Sse2;
#else
    return VectorLevel::Scalar;
#endif
}

std::atomic<VectorLevel> cap{VectorLevel::Avx2};

}  // namespace

VectorLevel Vectors() {
    static const VectorLevel available = Available();
    const VectorLevel limit = cap.load(std::memory_order_relaxed);
    return available < limit ? available : limit;
}

void CapVectors(VectorLevel level) { cap.store(level, std::memory_order_relaxed); }

}  // namespace fpcard::detail
