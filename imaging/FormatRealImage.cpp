// Sensor image -> full image (256 x 292): every row, 256 of the 356 columns.

#include <fpcard/CUSB.h>

#include "imaging/PixelSelection.h"

namespace {

constexpr auto kRows = [] {
    fpcard::detail::Positions<FULL_IMAGE_HEIGHT> rows{};
    for (unsigned short r = 0; r < FULL_IMAGE_HEIGHT; ++r) rows[r] = r;
    return rows;
}();
constexpr auto kColumns = fpcard::detail::FullImageColumns();
static_assert(kColumns[8] == 12 && kColumns[FULL_IMAGE_WIDTH - 1] == SENSOR_IMAGE_WIDTH - 1);

constexpr auto kPlan = fpcard::detail::PlanSelection(kColumns);
static_assert(fpcard::detail::Fits(kPlan));

}  // namespace

bool CUSB::FormatRealImage(unsigned char* buffer) {
    fpcard::detail::SelectPixels<kRows, kPlan>(buffer);
    return true;
}
