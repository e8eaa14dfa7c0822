#include "imaging/LargeFrame.h"

#include <cstring>

namespace fpcard::detail {
namespace {

constexpr std::size_t kMarkLength = sizeof GAP_LINE_MARK;

bool MarkAt(const unsigned char* frame, std::size_t at, const unsigned char (&mark)[kMarkLength]) {
    return std::memcmp(frame + at, mark, kMarkLength) == 0;
}

}  // namespace

std::size_t LocateImage(const unsigned char* frame, std::size_t size, LocateRule rule) {
    bool gapSeen = false;
    bool firstMarkerSeen = false;
    std::size_t p = 0;
    while (p < size && size - p >= kMarkLength) {
        if (MarkAt(frame, p, GAP_LINE_MARK)) {
            gapSeen = true;
            p += LARGE_FRAME_LINE;
        } else if (gapSeen && MarkAt(frame, p, IMAGE_LINE_MARK)) {
            if (rule == LocateRule::RepeatedRead || firstMarkerSeen) return p;
            firstMarkerSeen = true;
            p += kLargeFrameSkip;
        } else {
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
        unsigned char* row = target + (lines - 1 - n) * width;
        for (std::size_t k = 0; k < width; ++k) row[k] = static_cast<unsigned char>(255 - frame[at + 8 + 2 * k]);
    }
}

}  // namespace fpcard::detail
