// Random status words and short, garbled or garbage streams from the
// emulated sensor. Every capture must stay inside the buffers (the caller's
// is exactly as large as the documented largest image for the word),
// report a blank image as success, and leave nothing open. Run it under
// AddressSanitizer; FPCARD_FUZZ_ITERATIONS sets the number of captures.

#include "support/ImagingCapture.h"

#include <cstdlib>
#include <cstring>
#include <random>

namespace fpcard::testing {
namespace {

int Iterations() {
    const char* text = std::getenv("FPCARD_FUZZ_ITERATIONS");
    const int count = text != nullptr ? std::atoi(text) : 0;
    return count > 0 ? count : 2000;
}

class ImagingFuzz : public ImagingCapture {
protected:
    std::mt19937 rng{20240601};

    std::uint32_t Draw(std::uint32_t bound) { return rng() % bound; }

    std::uint32_t RandomStatusWord() {
        std::uint32_t type = Draw(8) == 0 ? Draw(256) : Draw(32);
        std::uint32_t flags = Draw(10) == 0 ? 0x8000u : (Draw(4) == 0 ? (rng() & 0x7F00u) : 0);
        // Mostly small geometries (fast), sometimes any byte.
        auto units = [&] { return Draw(4) == 0 ? Draw(256) : Draw(24); };
        return type | flags | (units() << 16) | (units() << 24);
    }

    void Garble(std::vector<std::uint8_t>& stream) {
        switch (Draw(6)) {
        case 0: break;  // as the sensor made it
        case 1: stream.resize(stream.empty() ? 0 : Draw(static_cast<std::uint32_t>(stream.size()) + 1)); break;
        case 2: {
            const std::uint32_t length = Draw(16) == 0 ? Draw(3000000) : Draw(40000);
            stream.resize(length);
            for (std::size_t at = 0; at < stream.size(); at += 4) {
                const std::uint32_t bits = rng();
                std::memcpy(stream.data() + at, &bits, std::min<std::size_t>(4, stream.size() - at));
            }
            break;
        }
        case 3:
            for (std::uint32_t i = 0; i < 64 && !stream.empty(); ++i) stream[Draw(stream.size())] ^= 1u << Draw(8);
            break;
        case 4:  // line markers anywhere, near the end above all
            for (std::uint32_t i = 0; i < 40 && stream.size() >= 8; ++i) {
                const auto& mark = Draw(2) == 0 ? GAP_LINE_MARK : IMAGE_LINE_MARK;
                const std::size_t room = stream.size() - 7;
                const std::size_t at = Draw(2) == 0 ? Draw(static_cast<std::uint32_t>(room))
                                                    : room - 1 - Draw(std::min<std::uint32_t>(4000, room));
                std::memcpy(stream.data() + at, mark, 8);
            }
            break;
        default: stream.clear(); break;
        }
    }
};

TEST_F(ImagingFuzz, RandomStatusWordsAndStreamsStayInBoundsAndLeaveNothingOpen) {
    sensor.SetPicture(RandomBytes(24 * 20, 9), 24, 20);  // cheap to resample to any geometry
    sensor.SetStreamFilter([this](std::uint8_t, std::vector<std::uint8_t>& stream) { Garble(stream); });
    const CaptureOp ops[] = {CaptureOp::Full, CaptureOp::Mini, CaptureOp::Small, CaptureOp::Ext};
    const int iterations = Iterations();
    for (int i = 0; i < iterations; ++i) {
        const CaptureOp op = ops[Draw(4)];
        const std::uint32_t word = RandomStatusWord();
        sensor.SetStatusWord(word);
        sensor.SetLargeFramePlacement(static_cast<emulator::LargeFramePlacement>(Draw(3)));
        emu.Faults().Clear();
        if (Draw(4) == 0) emu.Faults().ShortRead(1 + static_cast<int>(Draw(4)), Draw(5000));
        if (Draw(8) == 0) emu.Faults().PendRead(1 + static_cast<int>(Draw(3)));
        emu.ResetLog();
        device = CUSB(22, Draw(2) == 0);

        std::vector<std::uint8_t> image(LargestImage(op, word));
        const bool result = RunCapture(device, op, image.data());
        const std::string where = std::string(CaptureOpName(op)) + " word " + std::to_string(word);
        if (word & 0x8000u) {
            ASSERT_TRUE(result) << where;
        }
        ASSERT_TRUE(LeftNothingOpen(device, emu)) << where << " (iteration " << i << ")";
    }
}

}  // namespace
}  // namespace fpcard::testing
