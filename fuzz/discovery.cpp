// Discovery's property bytes and sizes. The input plugs modules and
// foreign devices, and answers any of the hardware-ID property reads
// itself (in front of the emulator): success or failure with an error of
// its choice, any reported size, any bytes. It also fails the platform
// calls of the scan. The scan is run through FindExistingDevice and the
// discovering constructor.

#include "FuzzSupport.h"

#include "support/ForwardingDriver.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace fpcard;

namespace {

constexpr std::uint32_t kMostPropertySize = 64 * 1024;

// Answers property reads as the input says, or lets the emulator answer.
class ScriptedSetupService : public testing::ForwardingDriver {
public:
    explicit ScriptedSetupService(FuzzedDataProvider& input) : input_(input) {}

    // Each read is either scripted from the input or passed on to the emulator. The choice is kept
    // in ours_, so that a LastError call after the read gets its answer from the same source as
    // the read itself.
    bool DeviceListProperty(Handle list, platform::DeviceInfoRecord* record, std::uint32_t property,
                            std::uint8_t* buffer, std::uint32_t bufferSize, std::uint32_t* requiredSize) override {
        // Checked before anything is drawn, because a scripted success may write up to bufferSize
        // bytes into the caller's buffer.
        FUZZ_CHECK(bufferSize <= kMostPropertySize);
        ours_ = input_.remaining_bytes() > 0 && input_.ConsumeBool();
        if (!ours_) return next_->DeviceListProperty(list, record, property, buffer, bufferSize, requiredSize);
        static constexpr std::uint32_t kErrors[] = {122, 13, 31, 87, 0};
        error_ = kErrors[input_.ConsumeIntegralInRange<int>(0, 4)];
        // The reported size is drawn apart from the outcome and the bytes. The narrow range runs
        // to 70000, so it falls on both sides of kMostPropertySize (65536); the wide one covers
        // every 32-bit value.
        if (requiredSize != nullptr)
            *requiredSize = input_.ConsumeBool() ? input_.ConsumeIntegral<std::uint32_t>()
                                                 : input_.ConsumeIntegralInRange<std::uint32_t>(0, 70000);
        const bool succeeded = input_.ConsumeBool();
        if (succeeded && buffer != nullptr) {
            // ConsumeBytes returns fewer bytes when the input runs short. The rest of the buffer
            // then keeps what it held, although the read reports success.
            const std::vector<std::uint8_t> bytes = input_.ConsumeBytes<std::uint8_t>(bufferSize);
            std::copy(bytes.begin(), bytes.end(), buffer);
        }
        return succeeded;
    }
    std::uint32_t LastError() override { return ours_ ? error_ : next_->LastError(); }

private:
    FuzzedDataProvider& input_;
    bool ours_ = false;
    std::uint32_t error_ = 0;
};

// The search for the terminator is bounded by each array's size, so a path that fills its array
// without a zero fails the check instead of being read past its end.
void CheckPaths(const CUSB& device) {
    FUZZ_CHECK(std::memchr(device.devicePath, 0, sizeof device.devicePath) != nullptr);
    FUZZ_CHECK(std::memchr(device.readPipePath, 0, sizeof device.readPipePath) != nullptr);
    FUZZ_CHECK(std::memchr(device.writePipePath, 0, sizeof device.writePipePath) != nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    emulator::Emulator emu;
    const int devices = input.ConsumeIntegralInRange<int>(0, 4);
    for (int i = 0; i < devices; ++i) {
        switch (input.ConsumeIntegralInRange<int>(0, 3)) {
        case 0: {
            emulator::ModuleConfig config;
            config.type = fuzz::PickModelType(input);
            emu.AddModule(config);
            break;
        }
        case 1: {
            std::vector<std::string> ids;
            const int count = input.ConsumeIntegralInRange<int>(0, 3);
            for (int k = 0; k < count; ++k) ids.push_back(input.ConsumeRandomLengthString(64));
            emu.AddForeignDevice(ids);
            break;
        }
        // Draws 2 and 3 both come here. The device is added first because the raw property goes to
        // the last device added, and its reported size is drawn independently of how many bytes it
        // holds.
        default: {
            emu.AddForeignDevice({"raw"});
            std::vector<std::uint8_t> bytes =
                input.ConsumeBytes<std::uint8_t>(input.ConsumeIntegralInRange<std::size_t>(0, 1200));
            emu.SetLastDeviceRawProperty(bytes, input.ConsumeIntegral<std::uint32_t>());
            break;
        }
        }
    }
    if (input.ConsumeBool()) fuzz::ArmFaults(input, emu, 2);
    // Declared outside the two blocks, so both scans draw on the same input: the second continues
    // where the first stopped.
    ScriptedSetupService service(input);

    {
        CUSB device(16);
        device.FindExistingDevice();
        CheckPaths(device);
        fuzz::CheckLeftNothingOpen(device, emu);
    }
    {
        CUSB discovered;
        CheckPaths(discovered);
        fuzz::CheckLeftNothingOpen(discovered, emu);
    }
    // The log is not reset in between, so this covers the allocations of both scans.
    for (const auto& call : emu.LogOf(emulator::CallKind::Alloc)) FUZZ_CHECK(call.size <= kMostPropertySize);
    return 0;
}
