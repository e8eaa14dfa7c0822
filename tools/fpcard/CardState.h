#pragma once

// The emulated card's memory kept in a file across runs (--card-state):
// loaded into the card when the file exists, written back at exit.

#include "Session.h"

#include <fpcard/emulator/ModuleConfig.h>
#include <fpcard/emulator/ModuleModel.h>

namespace fpcard::tool {

// The card to insert: --card, else the kind the card-state file holds,
// else a 1K card. A file whose size fits no card, or that disagrees with
// --card, fails.
emulator::CardKind ChooseEmulatedCard(const SimulationOptions& simulation);
void LoadCardState(emulator::ModuleModel& module, const SimulationOptions& simulation);
void SaveCardState(emulator::ModuleModel& module, const SimulationOptions& simulation);

}  // namespace fpcard::tool
