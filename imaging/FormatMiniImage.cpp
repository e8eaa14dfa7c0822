// Sensor image -> mini image (64 x 64): a window around the sensor's
// centre, rows 75 to 209 and columns 89 to 264.

#include <fpcard/CUSB.h>

#include "imaging/PixelSelection.h"

namespace {

// Step 3 from the fourth to the fifth row of each group of eight.
constexpr auto kRows = fpcard::detail::SteppedRows<64>(75, 8, 3);
constexpr auto kColumns = fpcard::detail::PairedColumns<32>(89);
static_assert(kRows[4] == 84 && kRows[63] == 209 && kColumns[1] == 91 && kColumns[63] == 264);

constexpr auto kPlan = fpcard::detail::PlanSelection(kColumns);
static_assert(fpcard::detail::Fits(kPlan));

}  // namespace

bool CUSB::FormatMiniImage(unsigned char* buffer) {
    fpcard::detail::SelectPixels<kRows, kPlan>(buffer);
    return true;
}
