// Every card operation under the fault-injection sweep: each platform call
// it makes fails in turn, and the operation reports failure and leaves
// nothing open.

#include "support/CardOperations.h"
#include "support/CardReader.h"
#include "support/FaultSweep.h"

namespace fpcard::testing {
namespace {

using emulator::CallKind;
using emulator::CallRecord;

// The calls of the first reader exchange of an operation, by kind.
bool AfterTheFirstExchange(const CallRecord& call) {
    switch (call.kind) {
    case CallKind::Open: return call.ordinal > 3;
    case CallKind::Control: return call.ordinal > 2;
    case CallKind::NewEvent:
    case CallKind::Write:
    case CallKind::Read:
    case CallKind::Wait: return call.ordinal > 1;
    default: return false;
    }
}

SweptOperation Swept(const CardOperation& op) {
    SweptOperation swept;
    swept.name = op.name;
    const std::uint8_t level = op.level;
    const auto prepare = op.prepare;
    swept.arrange = [level, prepare](emulator::Emulator& emu) {
        emulator::ModuleConfig config;
        config.type = 18;
        config.protocolLevel = level;
        config.card = emulator::CardKind::Classic1KIso14443_4;  // answers RATS too
        emulator::ModuleModel& module = emu.AddModule(config);
        if (prepare) prepare(module.Reader());
    };
    swept.makeDevice = [] {
        CUSB device(18);
        unsigned char reply[4] = {};
        device.Init(0, reply);
        return device;
    };
    const auto run = op.run;
    swept.run = [run](CUSB& device) {
        std::vector<unsigned char> data(READER_MAX_DATA);
        unsigned short length = 0;
        return run(device, data.data(), &length) == 1;
    };
    // MIC_ReadSerial succeeds whatever its exchange does; ReadSerial does
    // not depend on its closing power-off.
    if (op.name == "MIC_ReadSerial") swept.tolerated = [](const CallRecord&) { return true; };
    if (op.name == "ReadSerial") swept.tolerated = AfterTheFirstExchange;
    return swept;
}

TEST(CardFaultSweep, EveryOperationReportsFailureAndLeavesNothingOpen) {
    for (const CardOperation& op : AllCardOperations()) RunFaultSweep(Swept(op));
}

}  // namespace
}  // namespace fpcard::testing
