// Objects on different modules, used from different threads at once: no
// call fails that would not fail alone, and nothing stays open.

#include <fpcard/CUSB.h>
#include <fpcard/Constants.h>
#include <fpcard/emulator/Emulator.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace fpcard::testing {
namespace {

TEST(EmulatorThreads, ModulesOnTheirOwnThreadsSeeOnlyTheirOwnResults) {
    emulator::Emulator emu;
    const std::uint8_t types[] = {22, 24, 19, 30};  // four links
    for (std::uint8_t type : types) {
        emulator::ModuleConfig config;
        config.type = type;
        emu.AddModule(config);
    }
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (std::uint8_t type : types) {
        threads.emplace_back([type, &failures] {
            CUSB device(type);
            std::vector<unsigned char> image(MINI_IMAGE_SIZE);
            for (int i = 0; i < 40; ++i) {
                unsigned char reply[4] = {};
                if (!device.Init(0, reply) || reply[0] != type) ++failures;
                if (!device.SetLED(i % 2 == 0)) ++failures;
                if (!device.GetMiniImage(image.data(), 0, 0)) ++failures;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_TRUE(emu.Resources().Clean());
}

}  // namespace
}  // namespace fpcard::testing
