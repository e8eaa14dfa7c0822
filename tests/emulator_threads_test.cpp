// Objects on different modules, used from different threads at once: no
// call fails that would not fail alone, and nothing stays open. Under
// ThreadSanitizer (the `tsan` preset) it also shows that neither the
// library nor the emulator shares unguarded state between the objects.

#include <fpcard/CUSB.h>
#include <fpcard/Constants.h>
#include <fpcard/emulator/Emulator.h>
#include <fpcard/emulator/Sensor.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace fpcard::testing {
namespace {

// Modules with links of their own: overlapped and blocking pipes, the
// GPIF, finished-image, single-read, first-generation and large-frame
// read paths; 24, 19, 30 and 8 have a card reader.
constexpr std::uint8_t kTypes[] = {22, 24, 19, 30, 20, 14, 5, 8, 27};

bool HasReader(std::uint8_t type) { return type == 24 || type == 19 || type == 30 || type == 8; }

// Identification, LED, a capture (mini or extended in turn), sensor memory
// and, on the reader models, the reader's version; the failures counted.
int RunSession(std::uint8_t type, int rounds) {
    CUSB device(type);
    std::vector<unsigned char> image(EXT_IMAGE_MAX_SIZE);
    std::vector<unsigned char> memory(256);
    int failures = 0;
    for (int i = 0; i < rounds; ++i) {
        unsigned char reply[4] = {};
        if (!device.Init(0, reply) || reply[0] != type) ++failures;
        if (!device.SetLED(i % 2 == 0)) ++failures;
        if (!(i % 2 == 0 ? device.GetMiniImage(image.data(), 0, 0) : device.GetExtImage(image.data(), 0, 0)))
            ++failures;
        if (!device.LoadSensorEEPROM(static_cast<unsigned short>(16 * i), 256, memory.data())) ++failures;
        if (HasReader(type)) {
            unsigned char version[254];
            unsigned short length = 0;
            if (device.ReadVersion(version, &length, 0) != 1 || length == 0) ++failures;
        }
    }
    if (device.deviceHandle != nullptr || device.readPipe != nullptr || device.writePipe != nullptr) ++failures;
    return failures;
}

TEST(EmulatorThreads, ModulesOnTheirOwnThreadsSeeOnlyTheirOwnResults) {
    emulator::Emulator emu;
    for (std::uint8_t type : kTypes) {
        emulator::ModuleConfig config;
        config.type = type;
        // A small picture keeps the extended captures quick.
        std::vector<std::uint8_t> picture(32 * 24);
        for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<std::uint8_t>(i * 7 + type);
        emu.AddModule(config).Sensor().SetPicture(picture, 32, 24);
    }
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (std::uint8_t type : kTypes) threads.emplace_back([type, &failures] { failures += RunSession(type, 12); });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_TRUE(emu.Resources().Clean());
}

}  // namespace
}  // namespace fpcard::testing
