#pragma once

// The gates of the card operations: the type sets of the model table
// (kReaderControlTypes, kCardCommandTypes, kFirstGenerationReaderTypes)
// with the protocol level each command set needs.

#include "device/Gates.h"
#include "device/ModelTable.h"

namespace fpcard::detail {

// The gate status of a second-generation card command, or 0.
inline unsigned char CardCommandGate(const CUSB& device) {
    return CheckGates(device, kCardCommandTypes, LevelRule::SecondGeneration);
}

// The gate status of a first-generation (B_) operation, or 0.
inline unsigned char FirstGenerationGate(const CUSB& device) {
    return CheckGates(device, kFirstGenerationReaderTypes, LevelRule::FirstGeneration);
}

}  // namespace fpcard::detail
