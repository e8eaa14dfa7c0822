#include <fpcard/emulator/ModuleModel.h>
#include <fpcard/emulator/Sensor.h>

namespace fpcard::emulator {

SensorModel::SensorModel(ModuleModel& module, const ModuleConfig&) : module_(module) {}
SensorModel::~SensorModel() = default;

}  // namespace fpcard::emulator
