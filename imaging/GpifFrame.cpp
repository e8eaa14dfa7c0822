#include "imaging/GpifFrame.h"

#include <cstring>

namespace fpcard::detail {

void UnpackGpifFrame(unsigned char* frame, unsigned char* work) {
    std::memcpy(frame, frame + GPIF_HALF_SIZE, GPIF_HALF_SIZE);
    std::memcpy(work, frame + kGpifLineLength, kGpifLineLength * SENSOR_IMAGE_HEIGHT);
    for (std::size_t row = 0; row < SENSOR_IMAGE_HEIGHT; ++row)
        std::memcpy(frame + SENSOR_IMAGE_WIDTH * row, work + kGpifFirstPixel + kGpifLineLength * row,
                    SENSOR_IMAGE_WIDTH);
    for (std::size_t row = 0; row < SENSOR_IMAGE_HEIGHT; ++row) {
        unsigned char* line = frame + SENSOR_IMAGE_WIDTH * row;
        for (std::size_t i = 0; i < SENSOR_IMAGE_WIDTH / 2; ++i) {
            const unsigned char left = line[i];
            line[i] = static_cast<unsigned char>(255 - line[SENSOR_IMAGE_WIDTH - 1 - i]);
            line[SENSOR_IMAGE_WIDTH - 1 - i] = static_cast<unsigned char>(255 - left);
        }
    }
}

}  // namespace fpcard::detail
