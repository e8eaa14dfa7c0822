// The extended capture of the large-frame models (types 27, 30 and 31).
// The input is the module: the status word it answers (type, geometry,
// now and then the blank flag) and the large frames it streams after the
// first request and after each repeat, described as runs of gap and image
// lines placed on the line grid or anywhere, each frame cut at a length of
// the input's choice. It also fails the platform calls (the reopening for
// the repeated request among them).

#include "FuzzSupport.h"

#include "support/CaptureOps.h"

#include <fpcard/emulator/ModuleModel.h>

#include <cstring>
#include <optional>
#include <vector>

using namespace fpcard;

namespace {

constexpr std::size_t kLines = LARGE_FRAME_SIZE / LARGE_FRAME_LINE;

// One large frame as the input describes it, built in `frame`.
void BuildFrame(FuzzedDataProvider& input, std::vector<std::uint8_t>& frame) {
    frame.assign(input.ConsumeBool() ? LARGE_FRAME_SIZE
                                     : input.ConsumeIntegralInRange<std::size_t>(0, LARGE_FRAME_SIZE),
                 0);
    const int runs = input.ConsumeIntegralInRange<int>(0, 8);
    for (int r = 0; r < runs; ++r) {
        const std::size_t line = input.ConsumeIntegralInRange<std::size_t>(0, kLines);
        const std::size_t count = input.ConsumeIntegralInRange<std::size_t>(1, kLines);
        const std::size_t shift = input.ConsumeBool() ? input.ConsumeIntegralInRange<std::size_t>(0, LARGE_FRAME_LINE - 1) : 0;
        const auto& mark = input.ConsumeBool() ? GAP_LINE_MARK : IMAGE_LINE_MARK;
        const auto pixel = input.ConsumeIntegral<std::uint8_t>();
        for (std::size_t n = 0; n < count; ++n) {
            const std::size_t at = (line + n) * LARGE_FRAME_LINE + shift;
            if (at + LARGE_FRAME_LINE > frame.size()) {
                if (at + 8 <= frame.size()) std::memcpy(frame.data() + at, mark, 8);
                break;
            }
            std::memcpy(frame.data() + at, mark, 8);
            std::memset(frame.data() + at + 8, pixel, LARGE_FRAME_LINE - 8);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static constexpr std::uint8_t kLargeFrameTypes[] = {27, 30, 31};
    // Kept from input to input: the frames' memory stays mapped.
    static std::vector<std::uint8_t> frames[2];

    FuzzedDataProvider input(data, size);
    emulator::Emulator emu;
    emulator::ModuleConfig config;
    config.type = kLargeFrameTypes[input.ConsumeIntegralInRange<int>(0, 2)];
    emulator::ModuleModel& module = emu.AddModule(config);
    CUSB device(config.type);

    std::uint32_t word = config.type;
    if (input.ConsumeIntegralInRange<int>(0, 15) == 0) word |= 0x8000u;
    const bool small = input.ConsumeBool();
    const std::uint32_t widthUnits = small ? input.ConsumeIntegralInRange<std::uint32_t>(0, 8) : input.ConsumeIntegral<std::uint8_t>();
    const std::uint32_t heightUnits = small ? input.ConsumeIntegralInRange<std::uint32_t>(0, 8) : input.ConsumeIntegral<std::uint8_t>();
    word |= widthUnits << 16 | heightUnits << 24;
    const int frameCount = input.ConsumeIntegralInRange<int>(0, 2);
    for (int i = 0; i < frameCount; ++i) BuildFrame(input, frames[i]);

    int requests = 0;
    module.SetControlHandler(REQ_GET_EXT_IMAGE, [&](const emulator::SetupPacket&) -> std::optional<std::uint32_t> {
        module.ClearIn();
        if (requests < frameCount) module.QueueIn(frames[requests]);
        ++requests;
        return word;
    });
    emu.ResetLog();
    const bool faults = input.ConsumeBool();
    if (faults) fuzz::ArmFaults(input, emu, 3);

    auto buffer = fuzz::ExactBuffer(testing::LargestImage(testing::CaptureOp::Ext, word));
    const bool result = device.GetExtImage(buffer.get(), 0, 0);
    if ((word & 0x8000u) != 0 && !faults) FUZZ_CHECK(result);
    // The first request and at most two repeats; a read after each of the first two.
    FUZZ_CHECK(requests <= 3);
    FUZZ_CHECK(emu.LogOf(emulator::CallKind::Read).size() <= 2);
    fuzz::CheckLeftNothingOpen(device, emu);
    return 0;
}
