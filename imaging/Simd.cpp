#include "imaging/Simd.h"

#include <algorithm>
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

constexpr int kUnknown = -1;
std::atomic<int> cap{static_cast<int>(VectorLevel::Avx2)};
std::atomic<int> level{kUnknown};  // min(available, cap), once known

}  // namespace

VectorLevel Vectors() {
    int known = level.load(std::memory_order_relaxed);
    if (known == kUnknown) {
        static const int available = static_cast<int>(Available());
        known = std::min(available, cap.load(std::memory_order_relaxed));
        level.store(known, std::memory_order_relaxed);
    }
    return static_cast<VectorLevel>(known);
}

void CapVectors(VectorLevel limit) {
    cap.store(static_cast<int>(limit), std::memory_order_relaxed);
    level.store(kUnknown, std::memory_order_relaxed);
}

}  // namespace fpcard::detail
