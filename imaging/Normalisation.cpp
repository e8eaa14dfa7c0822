#include "imaging/Normalisation.h"

#include <fpcard/CUSB.h>

#include "device/Gates.h"

#include <algorithm>
#include <cstring>

namespace fpcard::detail {
namespace {

struct ScaleWindow {
    std::size_t offset;
    std::size_t rows;
};

// Types 1 to 3 rescale their first 256 rows; the later models drop 14 rows
// (3584 bytes of 256-pixel rows) and rescale the next 264.
constexpr TypeSet kWholeWindowTypes{1, 2, 3};
constexpr TypeSet kCroppedWindowTypes{5, 6, 8, 9, 10, 11, 12, 14, 20, 21, 26};
constexpr ScaleWindow kWholeWindow{0, 256};
constexpr ScaleWindow kCroppedWindow{3584, 264};

void Rescale(const StagedImage& staged, ScaleWindow window, unsigned char* target) {
    // The window is fixed, the reported geometry is not: it never reaches
    // past the staging image (rows beyond those read are zero).
    const std::size_t available = staged.size > window.offset ? staged.size - window.offset : 0;
    const std::size_t rows = std::min(window.rows, available / staged.rowLength);
    CUSB::ScaleImageBilinear(staged.pixels + window.offset, target, static_cast<int>(staged.rowLength),
                             static_cast<int>(rows), FULL_IMAGE_WIDTH, FULL_IMAGE_HEIGHT);
}

}  // namespace

void DeliverStagedImage(unsigned char reportedType, const StagedImage& staged, bool normalize, unsigned char* target) {
    if (normalize && kWholeWindowTypes.Contains(reportedType)) return Rescale(staged, kWholeWindow, target);
    if (normalize && kCroppedWindowTypes.Contains(reportedType)) return Rescale(staged, kCroppedWindow, target);
    std::memcpy(target, staged.pixels, staged.rowLength * staged.rowCount);
}

}  // namespace fpcard::detail
