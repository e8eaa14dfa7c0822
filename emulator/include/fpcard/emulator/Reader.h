#pragma once

// The emulated card reader of a module: takes reader frames announced with
// request 0xCC on the OUT pipe and answers each with one 512-byte block.

#include <fpcard/emulator/ModuleConfig.h>

namespace fpcard::emulator {

class ModuleModel;

class ReaderModel {
public:
    ReaderModel(ModuleModel& module, const ModuleConfig& config);
    ~ReaderModel();
    ReaderModel(const ReaderModel&) = delete;
    ReaderModel& operator=(const ReaderModel&) = delete;

private:
    ModuleModel& module_;
};

}  // namespace fpcard::emulator
