#pragma once

// The fault-injection sweep: runs an operation once to learn the platform
// calls it makes, then once per call with that call failed, and checks
// that the operation reports failure (unless that call's failure does not
// matter to it), that all three handles are null and that the emulator has
// nothing open or allocated.
//
// Adding an operation is one line in a table of SweptOperation.

#include <fpcard/CUSB.h>
#include <fpcard/emulator/Emulator.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace fpcard::testing {

struct SweptOperation {
    std::string name;
    // Sets up the emulator (plugs the module, loads pictures or cards).
    std::function<void(emulator::Emulator&)> arrange;
    // Runs the operation on a fresh device object; true when it succeeded.
    std::function<bool(CUSB&)> run;
    // The device object the operation runs on (after arrange).
    std::function<CUSB()> makeDevice;
    // Whether a failure of this call still lets the operation succeed.
    std::function<bool(const emulator::CallRecord&)> tolerated = nullptr;
};

inline void PrintTo(const SweptOperation& op, std::ostream* os) { *os << op.name; }

// Failures the library ignores everywhere: a close, the descriptor fetch,
// a cancel, a pause.
bool ToleratedEverywhere(const emulator::CallRecord& call);

// Runs the sweep; reports through gtest expectations.
void RunFaultSweep(const SweptOperation& operation);

}  // namespace fpcard::testing
