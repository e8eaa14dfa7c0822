// The vendor answers. The input overrides the 4-byte answer of any request
// code, makes requests stall or answer 0, fails platform calls, cuts the
// sensor-memory reads short, and runs the control, identification,
// sensor-memory and download operations with arguments of its choice.

#include "FuzzSupport.h"

#include <fpcard/emulator/ModuleModel.h>

#include <algorithm>
#include <array>
#include <vector>

using namespace fpcard;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    emulator::Emulator emu;
    emulator::ModuleConfig config;
    config.type = fuzz::PickModelType(input);
    config.protocolLevel = input.ConsumeIntegral<std::uint8_t>();
    config.sensorMemorySize = input.ConsumeIntegralInRange<std::size_t>(0, 0x10000);
    emulator::ModuleModel& module = emu.AddModule(config);
    // Up to four changes are made, and the same request code may be drawn more than once.
    const int bent = input.ConsumeIntegralInRange<int>(0, 4);
    for (int i = 0; i < bent; ++i) {
        const std::uint8_t request = input.ConsumeIntegralInRange<std::uint8_t>(0xC0, 0xD5);
        switch (input.ConsumeIntegralInRange<int>(0, 2)) {
        case 0: {
            std::array<std::uint8_t, 4> answer{};
            for (auto& byte : answer) byte = input.ConsumeIntegral<std::uint8_t>();
            module.OverrideAnswer(request, answer);
            break;
        }
        case 1: module.SetRequestFault(request, emulator::RequestFault::AnswerZero); break;
        default: module.SetRequestFault(request, emulator::RequestFault::Stall); break;
        }
    }
    // Half of the draws give the object the type of the plugged module; the others give it any
    // byte, so the object and the module can disagree about the type.
    CUSB device(input.ConsumeBool() ? config.type : input.ConsumeIntegral<std::uint8_t>());
    emu.ResetLog();
    fuzz::ArmFaults(input, emu, 2);

    // Shared by all operations of the run: what Init, GetCtl or GetUsbSpeed leaves here becomes
    // the arguments of a later SetCtl.
    auto four = fuzz::ExactBuffer(4);
    const auto address = input.ConsumeIntegral<unsigned short>();
    const auto count = input.ConsumeIntegralInRange<unsigned short>(0, 4096);
    // Exactly as long as the count handed to the operations, which may be 0, so an access past the
    // count is also one past the buffer. Bytes loaded by one operation can be saved or downloaded
    // by a later one.
    auto memory = fuzz::ExactBuffer(count);
    const int operations = input.ConsumeIntegralInRange<int>(1, 4);
    for (int i = 0; i < operations; ++i) {
        // Cleared for every operation, so that the bound checked below judges this operation and
        // not a count left by the one before.
        device.bytesReturned = 0;  // no constructor sets it
        switch (input.ConsumeIntegralInRange<int>(0, 12)) {
        case 0: {
            const bool identified = device.Init(0, four.get());
            FUZZ_CHECK(device.initialized <= 1);
            // Only a successful identification ties the type to the answer's first byte. After a
            // failure, the flag merely has to be 0 or 1.
            if (identified) FUZZ_CHECK(device.initialized == 1 && device.deviceType == four[0]);
            break;
        }
        case 1: device.Init(1, four.get()); break;
        case 2: device.GetCtl(four.get()); break;
        case 3: device.SetCtl(four[0], four[1], four[2], four[3]); break;
        case 4: device.SetLED(input.ConsumeBool()); break;
        case 5: device.SetLiveDetect(input.ConsumeBool()); break;
        case 6: FUZZ_CHECK(fuzz::StatusInRange(device.GetUsbSpeed(four.get()))); break;
        case 7:
            device.USBVendorCmd(input.ConsumeIntegral<std::uint8_t>(), input.ConsumeIntegral<std::uint8_t>(),
                                input.ConsumeIntegral<unsigned short>(), input.ConsumeIntegral<unsigned short>());
            break;
        case 8: device.LoadSensorEEPROM(address, count, memory.get()); break;
        case 9: device.LoadSensorEEPROM_02C(address, count, memory.get()); break;
        case 10: device.SaveSensorEEPROM(memory.get(), address, count); break;
        case 11: device.SaveSensorEEPROM_02C(memory.get(), address, count); break;
        // Only draw 12 comes here, and it sends the same memory that the load operations fill.
        default: device.DownLoadImage(memory.get(), count); break;
        }
        // A transfer moves no more than its buffer; a control call its 12 or 18 bytes.
        FUZZ_CHECK(device.bytesReturned <= std::max<unsigned>(count, 18));
        // Checked after each operation rather than once at the end, so a handle left open is
        // noticed before the next operation runs.
        fuzz::CheckLeftNothingOpen(device, emu);
    }
    return 0;
}
