#pragma once

// The groups of reported type codes that share a read path.

#include "device/Gates.h"

namespace fpcard::detail {

// A whole GPIF frame in one timed read.
constexpr TypeSet kGpifTypes{18, 19, 22, 23, 24, 25};
// The finished image in one timed read.
constexpr TypeSet kFinishedImageTypes{20, 26};
// The finished image in one blocking read.
constexpr TypeSet kSingleReadTypes{14, 21};
// First-generation models: rows in several blocking reads.
constexpr TypeSet kFirstGenerationTypes{1, 4, 5, 7, 8, 9, 10, 11, 12};
// The large frame of the extended capture.
constexpr TypeSet kLargeFrameTypes{27, 30, 31};

}  // namespace fpcard::detail
