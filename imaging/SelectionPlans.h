#pragma once

// The rows and columns of the three reductions of the sensor image, and
// the plans their vector paths follow.

#include <fpcard/Constants.h>

#include "imaging/PixelSelection.h"

namespace fpcard::detail {

// Full image (256 x 292): every row, 256 of the 356 columns.
inline constexpr auto kFullRows = [] {
    Positions<FULL_IMAGE_HEIGHT> rows{};
    for (unsigned short r = 0; r < FULL_IMAGE_HEIGHT; ++r) rows[r] = r;
    return rows;
}();
inline constexpr auto kFullPlan = PlanSelection(FullImageColumns());
static_assert(kFullPlan.columns[8] == 12 && kFullPlan.columns[FULL_IMAGE_WIDTH - 1] == SENSOR_IMAGE_WIDTH - 1);
static_assert(Fits(kFullPlan));

// Small image (128 x 128): rows from 3 to 288, columns from 0 to 353,
// spread over the whole sensor; step 3 into every fourth row (r + 1 a
// multiple of 4).
inline constexpr auto kSmallRows = SteppedRows<128>(3, 4, 3);
inline constexpr auto kSmallPlan = PlanSelection(PairedColumns<64>(0));
static_assert(kSmallRows[4] == 12 && kSmallRows[127] == 288 && kSmallPlan.columns[127] == 353);
static_assert(Fits(kSmallPlan));

// Mini image (64 x 64): a window around the sensor's centre, rows 75 to
// 209 and columns 89 to 264; step 3 from the fourth to the fifth row of
// each group of eight.
inline constexpr auto kMiniRows = SteppedRows<64>(75, 8, 3);
inline constexpr auto kMiniPlan = PlanSelection(PairedColumns<32>(89));
static_assert(kMiniRows[4] == 84 && kMiniRows[63] == 209 && kMiniPlan.columns[1] == 91 &&
              kMiniPlan.columns[63] == 264);
static_assert(Fits(kMiniPlan));

}  // namespace fpcard::detail
