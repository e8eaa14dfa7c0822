#include "FuzzSupport.h"

namespace fpcard::fuzz {

using emulator::CallKind;

void ArmFaults(FuzzedDataProvider& input, emulator::Emulator& emu, int most) {
    static constexpr CallKind kKinds[] = {
        CallKind::Open,           CallKind::Control,        CallKind::Read,
        CallKind::Write,          CallKind::NewEvent,       CallKind::Wait,
        CallKind::Cancel,         CallKind::Close,          CallKind::DeviceListOpen,
        CallKind::DeviceListEnum, CallKind::DeviceListProperty, CallKind::Alloc,
    };
    static constexpr std::uint32_t kErrors[] = {31, 2, 6, 87, 121, 122, 995, 997, 13, 259};
    const int count = input.ConsumeIntegralInRange<int>(0, most);
    for (int i = 0; i < count; ++i) {
        const int ordinal = input.ConsumeIntegralInRange<int>(1, 8);
        switch (input.ConsumeIntegralInRange<int>(0, 2)) {
        case 0: {
            const CallKind kind = kKinds[input.ConsumeIntegralInRange<std::size_t>(0, sizeof kKinds / sizeof *kKinds - 1)];
            emu.Faults().FailCall(kind, ordinal,
                                  kErrors[input.ConsumeIntegralInRange<std::size_t>(0, sizeof kErrors / sizeof *kErrors - 1)]);
            break;
        }
        case 1: emu.Faults().ShortRead(ordinal, input.ConsumeIntegral<std::uint32_t>() % 300000u); break;
        default: emu.Faults().PendRead(ordinal); break;
        }
    }
    emu.SetCompletion(input.ConsumeBool() ? emulator::Completion::Immediate : emulator::Completion::Deferred);
}

void CheckLeftNothingOpen(const CUSB& device, const emulator::Emulator& emu) {
    FUZZ_CHECK(device.deviceHandle == nullptr);
    FUZZ_CHECK(device.readPipe == nullptr);
    FUZZ_CHECK(device.writePipe == nullptr);
    FUZZ_CHECK(emu.Resources().Clean());
}

}  // namespace fpcard::fuzz
