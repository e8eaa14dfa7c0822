// Sensor image -> small image (128 x 128): rows from 3 to 288, columns
// from 0 to 353, spread over the whole sensor.

#include <fpcard/CUSB.h>

#include "imaging/PixelSelection.h"

namespace {

// Step 3 into every fourth row (r + 1 a multiple of 4).
constexpr auto kRows = fpcard::detail::SteppedRows<128>(3, 4, 3);
constexpr auto kColumns = fpcard::detail::PairedColumns<64>(0);
static_assert(kRows[4] == 12 && kRows[127] == 288 && kColumns[127] == 353);

constexpr auto kPlan = fpcard::detail::PlanSelection(kColumns);
static_assert(fpcard::detail::Fits(kPlan));

}  // namespace

bool CUSB::FormatSmallImage(unsigned char* buffer) {
    fpcard::detail::SelectPixels<kRows, kPlan>(buffer);
    return true;
}
