// Capture status words and raw streams for every type code and link. The
// input picks the module (every modelled type: overlapped and blocking
// links, both generations), the capture, the status word (the sensor's own
// with any reported type and geometry, or any 32-bit word), what becomes
// of the stream the sensor makes for it (kept, cut short, patched, or
// replaced by the input's bytes), and the platform calls that fail.

#include "FuzzSupport.h"

#include "support/CaptureOps.h"

#include <fpcard/emulator/Sensor.h>

#include <algorithm>
#include <cstddef>
#include <vector>

using namespace fpcard;

namespace {

// Small pictures keep the streams cheap to make at any geometry.
const std::vector<std::uint8_t>& Picture() {
    static const std::vector<std::uint8_t> picture = [] {
        std::vector<std::uint8_t> pixels(24 * 20);
        for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 37 + (i >> 3));
        return pixels;
    }();
    return picture;
}

// Changes the stream as the input says.
void Bend(FuzzedDataProvider& input, std::vector<std::uint8_t>& stream) {
    switch (input.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: break;
    case 1: stream.resize(input.ConsumeIntegralInRange<std::size_t>(0, stream.size())); break;
    case 2: {
        const int patches = input.ConsumeIntegralInRange<int>(1, 16);
        for (int i = 0; i < patches && !stream.empty(); ++i) {
            const std::size_t at = input.ConsumeIntegralInRange<std::size_t>(0, stream.size() - 1);
            const std::vector<std::uint8_t> bytes = input.ConsumeBytes<std::uint8_t>(std::min<std::size_t>(
                input.ConsumeIntegralInRange<std::size_t>(0, 16), stream.size() - at));
            std::copy(bytes.begin(), bytes.end(), stream.begin() + static_cast<std::ptrdiff_t>(at));
        }
        break;
    }
    default: stream = input.ConsumeBytes<std::uint8_t>(input.ConsumeIntegralInRange<std::size_t>(0, 70000)); break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    emulator::Emulator emu;
    emulator::ModuleConfig config;
    config.type = fuzz::PickModelType(input);
    emulator::SensorModel& sensor = emu.AddModule(config).Sensor();
    sensor.SetPicture(Picture(), 24, 20);
    const auto capture = static_cast<testing::CaptureOp>(input.ConsumeIntegralInRange<int>(0, 3));
    CUSB device(config.type, input.ConsumeBool());

    // Either any 32-bit word, or the sensor's own with a reported type, a
    // geometry and the blank flag of the input's choice.
    const bool rawWord = input.ConsumeBool();
    const auto word32 = input.ConsumeIntegral<std::uint32_t>();
    const bool ownType = input.ConsumeBool();
    const bool geometry = input.ConsumeBool();
    if (rawWord) {
        sensor.SetStatusWord(word32);
    } else {
        sensor.SetReportedType(ownType ? config.type : static_cast<std::uint8_t>(word32));
        if (geometry) sensor.SetGeometry(static_cast<std::uint8_t>(word32 >> 16), static_cast<std::uint8_t>(word32 >> 24));
        sensor.SetBlank((word32 & 0x8000u) != 0);
    }
    sensor.SetLargeFramePlacement(static_cast<emulator::LargeFramePlacement>(input.ConsumeIntegralInRange<int>(0, 2)));
    const std::uint32_t word = sensor.StatusWord();
    emu.ResetLog();
    const bool faults = input.ConsumeBool();
    if (faults) fuzz::ArmFaults(input, emu);
    // The stream is bent by what the input holds after this point.
    sensor.SetStreamFilter([&input](std::uint8_t, std::vector<std::uint8_t>& stream) { Bend(input, stream); });

    const std::size_t room = testing::LargestImage(capture, word);
    auto buffer = fuzz::ExactBuffer(room);
    const bool result = testing::RunCapture(device, capture, buffer.get(), 0, 0);
    if ((word & 0x8000u) != 0 && !faults) {
        FUZZ_CHECK(result);
        const std::size_t blank = testing::BlankSize(capture);
        for (std::size_t i = 0; i < blank; ++i) FUZZ_CHECK(buffer[i] == 255);
    }
    fuzz::CheckLeftNothingOpen(device, emu);
    return 0;
}
