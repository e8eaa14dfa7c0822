// The fixed-point bilinear rescaler: positions in 1/128 of a source pixel,
// the four corner weights applied as separately truncated terms.

#include <fpcard/CUSB.h>

#include <cstdint>
#include <cstring>

namespace {

// Products are formed in 64 bits so that no size overflows; for every
// size that fits 32-bit arithmetic the results are the same.
using Fixed = std::int64_t;

}  // namespace

void CUSB::ScaleImageBilinear(const unsigned char* source, unsigned char* target, int sourceWidth, int sourceHeight,
                              int targetWidth, int targetHeight) {
    if (targetWidth <= 0 || targetHeight <= 0) return;
    const Fixed xStep = sourceWidth > 0 ? Fixed{targetWidth} * 128 / sourceWidth : 0;
    const Fixed yStep = sourceHeight > 0 ? Fixed{targetHeight} * 128 / sourceHeight : 0;
    // A step of 0 has no source position to map to: every pixel is blank.
    if (xStep == 0 || yStep == 0) {
        std::memset(target, 255, static_cast<std::size_t>(targetWidth) * static_cast<std::size_t>(targetHeight));
        return;
    }
    for (Fixed i = 0; i < targetHeight; ++i) {
        const Fixed d = i * 16384 / yStep;
        const Fixed y0 = d >> 7;
        const Fixed fy = d & 127;
        unsigned char* out = target + i * targetWidth;
        for (Fixed j = 0; j < targetWidth; ++j) {
            const Fixed e = j * 16384 / xStep;
            const Fixed x0 = e >> 7;
            const Fixed fx = e & 127;
            out[j] = 255;
            if (x0 >= sourceWidth - 1 || y0 >= sourceHeight - 1) continue;
            const unsigned char* p = source + y0 * sourceWidth + x0;
            const Fixed p0 = p[0];
            const Fixed p1 = p[1];
            const Fixed q0 = p[sourceWidth];
            const Fixed q1 = p[sourceWidth + 1];
            out[j] = static_cast<unsigned char>(p1 * (128 - fy) * fx / 16384 + q1 * fy * fx / 16384 +
                                                p0 * (128 - fx) * (128 - fy) / 16384 + q0 * (128 - fx) * fy / 16384);
        }
    }
}
