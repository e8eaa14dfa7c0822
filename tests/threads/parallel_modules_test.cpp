// The thread contract: objects on different modules may be used from
// different threads at once. Several threads, each with its own object on
// its own emulated module, run identification, captures, sensor memory
// and card operations side by side; every one succeeds and nothing stays
// open. Run under ThreadSanitizer (the `tsan` preset) it also shows that
// the library shares no state between the objects.

#include <fpcard/CUSB.h>
#include <fpcard/emulator/Emulator.h>
#include <fpcard/emulator/Sensor.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace fpcard::testing {
namespace {

// Modules with links of their own: overlapped and blocking pipes, GPIF,
// finished-image, first-generation and large-frame read paths; 18 and 8
// have a card reader.
constexpr std::uint8_t kTypes[] = {22, 18, 20, 14, 5, 8, 27, 19, 4};

int RunSession(std::uint8_t type, int rounds) {
    CUSB device(type);
    int failures = 0;
    unsigned char reply[4] = {};
    if (!device.Init(0, reply)) ++failures;
    std::vector<unsigned char> image(EXT_IMAGE_MAX_SIZE);
    std::vector<unsigned char> memory(256);
    for (int round = 0; round < rounds; ++round) {
        if (!device.SetLED(round % 2 == 0)) ++failures;
        if (!(round % 2 == 0 ? device.GetMiniImage(image.data(), 0, 0) : device.GetExtImage(image.data(), 0, 0)))
            ++failures;
        if (!device.LoadSensorEEPROM(static_cast<unsigned short>(16 * round), 256, memory.data())) ++failures;
        if (type == 18 || type == 8) {
            unsigned char version[254];
            unsigned short length = 0;
            if (device.ReadVersion(version, &length, 0) != 1) ++failures;
        }
    }
    if (device.deviceHandle != nullptr || device.readPipe != nullptr || device.writePipe != nullptr) ++failures;
    return failures;
}

TEST(ThreadContract, ObjectsOnDifferentModulesRunInParallel) {
    emulator::Emulator emu;
    for (std::uint8_t type : kTypes) {
        emulator::ModuleConfig config;
        config.type = type;
        emulator::SensorModel& sensor = emu.AddModule(config).Sensor();
        std::vector<std::uint8_t> picture(32 * 24);
        for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<std::uint8_t>(i * 7 + type);
        sensor.SetPicture(picture, 32, 24);
    }
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (std::uint8_t type : kTypes)
        threads.emplace_back([type, &failures] { failures += RunSession(type, 6); });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_TRUE(emu.Resources().Clean());
}

}  // namespace
}  // namespace fpcard::testing
