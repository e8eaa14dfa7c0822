/*
 * Decodes the emulator's call log into vendor requests that tests can compare, and checks that an
 * operation released what it took. Identified resets the log after Init, so SentRequests then
 * starts with the test's own calls.
 */
#include "support/EmulatedModule.h"

namespace fpcard::testing {

std::vector<EmulatedModule::SentRequest> EmulatedModule::SentRequests() const {
    std::vector<SentRequest> sent;
    for (const auto& call : emu.LogOf(emulator::CallKind::Control)) {
        // Decoding reads up to byte 11, so shorter inputs are skipped.
        if (call.code != IOCTL_VENDOR_REQUEST || call.input.size() < 12) continue;
        const auto& b = call.input;
        // Fields are low byte first: 34 12 becomes 0x1234. Bytes 0, 6 and 7 are not reported.
        sent.push_back({b[1], static_cast<unsigned>(b[2] | (b[3] << 8)), static_cast<unsigned>(b[4] | (b[5] << 8)),
                        static_cast<unsigned>(b[8] | (b[9] << 8) | (b[10] << 16) | (b[11] << 24))});
    }
    return sent;
}

::testing::AssertionResult LeftNothingOpen(const CUSB& device, const emulator::Emulator& emu) {
    const emulator::Accounting open = emu.Resources();
    // A null field does not prove its handle was closed, so the emulator's own count is checked as
    // well.
    if (device.deviceHandle != nullptr || device.readPipe != nullptr || device.writePipe != nullptr)
        return ::testing::AssertionFailure() << "a handle field is not null";
    if (!open.Clean())
        return ::testing::AssertionFailure()
               << "still open: " << open.deviceHandles << " device, " << open.pipeHandles << " pipe, " << open.events
               << " event, " << open.deviceLists << " device list handles, " << open.transfers << " transfers, " << open.allocations
               << " allocations";
    return ::testing::AssertionSuccess();
}

}  // namespace fpcard::testing
