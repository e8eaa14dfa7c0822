#include "device/Gates.h"

namespace fpcard::detail {

unsigned char CheckGates(const CUSB& device, const TypeSet& types, LevelRule level) {
    if (device.initialized != 1) return ERR_NOT_INITIALIZED;
    if (!types.Contains(device.deviceType)) return ERR_UNSUPPORTED_DEVICE;
    if (level == LevelRule::SecondGeneration && device.protocolLevel < 2) return ERR_PROTOCOL_LEVEL;
    if (level == LevelRule::FirstGeneration && device.protocolLevel > 1) return ERR_PROTOCOL_LEVEL;
    return 0;
}

}  // namespace fpcard::detail
