#include "imaging/Simd.h"

namespace fpcard::detail {

bool HasSsse3() {
#if defined(FPCARD_SSSE3)
    static const bool supported = __builtin_cpu_supports("ssse3");
    return supported;
#else
    return false;
#endif
}

bool HasAvx2() {
#if defined(FPCARD_AVX2)
    static const bool supported = __builtin_cpu_supports("avx2");
    return supported;
#else
    return false;
#endif
}

}  // namespace fpcard::detail
