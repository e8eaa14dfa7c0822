#pragma once

// The capture side shared by the capture targets: the four captures behind
// one call, and the largest image each may write for a status word.

#include <fpcard/CUSB.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace fpcard::fuzz {

enum class Capture { Full, Mini, Small, Ext };

inline bool RunCapture(CUSB& device, Capture capture, unsigned char* buffer, unsigned short value,
                       unsigned short index) {
    switch (capture) {
    case Capture::Full: return device.GetImage(buffer, value, index);
    case Capture::Mini: return device.GetMiniImage(buffer, value, index);
    case Capture::Small: return device.GetSmallImage(buffer, value, index);
    case Capture::Ext: return device.GetExtImage(buffer, value, index);
    }
    return false;
}

// What CUSB.h gives as the buffer each capture needs for this status word.
inline std::size_t LargestImage(Capture capture, std::uint32_t word) {
    const std::size_t type = word & 0xFF, widthUnits = (word >> 16) & 0xFF, heightUnits = word >> 24;
    switch (capture) {
    case Capture::Full: return FULL_IMAGE_SIZE;
    case Capture::Mini: return MINI_IMAGE_SIZE;
    case Capture::Small: return SMALL_IMAGE_SIZE;
    case Capture::Ext: break;
    }
    std::size_t size = 4 * widthUnits * heightUnits;
    if (type == 27 || type == 30 || type == 31) size = 64 * widthUnits * heightUnits;
    if (type == 18 || type == 19 || (type >= 22 && type <= 25)) size = SENSOR_IMAGE_SIZE;
    return std::max<std::size_t>(size, EXT_IMAGE_MIN_SIZE);
}

inline std::size_t BlankSize(Capture capture) {
    switch (capture) {
    case Capture::Full: return FULL_IMAGE_SIZE;
    case Capture::Mini: return MINI_IMAGE_SIZE;
    case Capture::Small: return SMALL_IMAGE_SIZE;
    case Capture::Ext: return EXT_IMAGE_MIN_SIZE;
    }
    return 0;
}

}  // namespace fpcard::fuzz
