#include <fpcard/emulator/ModuleModel.h>
#include <fpcard/emulator/Reader.h>

namespace fpcard::emulator {

ReaderModel::ReaderModel(ModuleModel& module, const ModuleConfig&) : module_(module) {}
ReaderModel::~ReaderModel() = default;

}  // namespace fpcard::emulator
