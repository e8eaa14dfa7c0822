#include "imaging/PixelSelection.h"

#include "platform/Resources.h"

#include <cstring>

namespace fpcard::detail {

bool SelectPixels(unsigned char* buffer, const unsigned short* rows, std::size_t rowCount,
                  const unsigned short* columns, std::size_t columnCount) {
    platform::Buffer work(GPIF_HALF_SIZE);
    if (!work) return false;
    unsigned char* out = work.Data();
    for (std::size_t r = 0; r < rowCount; ++r) {
        const unsigned char* row = buffer + SENSOR_IMAGE_WIDTH * rows[r];
        for (std::size_t c = 0; c < columnCount; ++c) *out++ = row[columns[c]];
    }
    std::memcpy(buffer, work.Data(), rowCount * columnCount);
    return true;
}

}  // namespace fpcard::detail
