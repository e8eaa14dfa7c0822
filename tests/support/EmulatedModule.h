#pragma once

// Test fixture: an emulator with one module plugged in, and the checks
// that every operation leaves nothing open behind it.

#include <fpcard/CUSB.h>
#include <fpcard/emulator/Emulator.h>

#include <gtest/gtest.h>

#include <vector>

namespace fpcard::testing {

class EmulatedModule : public ::testing::Test {
protected:
    emulator::Emulator emu;

    emulator::ModuleModel& Plug(std::uint8_t type, std::uint8_t level = 2) {
        emulator::ModuleConfig config;
        config.type = type;
        config.protocolLevel = level;
        return emu.AddModule(config);
    }

    // A device object for a plugged module, identified with Init(0, ...).
    CUSB Identified(int type) {
        CUSB device(type);
        unsigned char reply[4] = {};
        EXPECT_TRUE(device.Init(0, reply));
        emu.ResetLog();
        return device;
    }

    std::vector<emulator::CallRecord> Calls(emulator::CallKind kind) const { return emu.LogOf(kind); }

    // The vendor request blocks sent, as (request, value, index, data).
    struct SentRequest {
        unsigned request;
        unsigned value;
        unsigned index;
        unsigned data;
    };
    std::vector<SentRequest> SentRequests() const;
};

// All three handles null and nothing open or allocated in the emulator.
::testing::AssertionResult LeftNothingOpen(const CUSB& device, const emulator::Emulator& emu);

}  // namespace fpcard::testing
