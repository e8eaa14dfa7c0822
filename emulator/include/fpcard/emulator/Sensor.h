#pragma once

// The emulated fingerprint sensor of a module: answers the capture
// requests 0xC6 to 0xC9 with a status word and streams the raw image bytes
// that the reported type's read path expects.

#include <fpcard/emulator/ModuleConfig.h>

namespace fpcard::emulator {

class ModuleModel;

class SensorModel {
public:
    SensorModel(ModuleModel& module, const ModuleConfig& config);
    ~SensorModel();
    SensorModel(const SensorModel&) = delete;
    SensorModel& operator=(const SensorModel&) = delete;

private:
    ModuleModel& module_;
};

}  // namespace fpcard::emulator
