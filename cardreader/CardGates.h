#pragma once

// The device type sets of the card operations, for CheckGates.

#include "device/Gates.h"

namespace fpcard::detail {

// Modules whose reader can switch its field and identify card and reader.
constexpr TypeSet kReaderControlTypes{8, 9, 12, 18, 19, 24, 25, 30, 31};
// Modules whose reader runs the card memory, value and type A commands.
constexpr TypeSet kCardCommandTypes{8, 9, 12, 18, 24, 30};
// Modules whose reader can speak the first-generation protocol.
constexpr TypeSet kFirstGenerationReaderTypes{8, 9, 12, 18, 24};

// The gate status of a second-generation card command, or 0.
inline unsigned char CardCommandGate(const CUSB& device) {
    return CheckGates(device, kCardCommandTypes, LevelRule::SecondGeneration);
}

// The gate status of a first-generation (B_) operation, or 0.
inline unsigned char FirstGenerationGate(const CUSB& device) {
    return CheckGates(device, kFirstGenerationReaderTypes, LevelRule::FirstGeneration);
}

}  // namespace fpcard::detail
