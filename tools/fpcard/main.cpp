// fpcard demo: discovers the emulated module, identifies it, switches the
// LED and reads back sensor memory.

#include <fpcard/CUSB.h>
#include <fpcard/emulator/Emulator.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], "demo") != 0) {
        std::fprintf(stderr, "usage: fpcard demo\n");
        return 2;
    }
    fpcard::emulator::Emulator emulator;
    emulator.AddModule();

    CUSB device;
    std::printf("discovered: %s\n", device.devicePath[0] ? device.devicePath : "(none)");
    unsigned char reply[4] = {};
    if (!device.Init(0, reply)) {
        std::fprintf(stderr, "fpcard: the module did not answer the identification request\n");
        return 1;
    }
    std::printf("identified: type %u, protocol level %u\n", device.deviceType, device.protocolLevel);
    std::printf("LED on: %s\n", device.SetLED(true) ? "ok" : "failed");
    unsigned char pattern[16];
    for (int i = 0; i < 16; ++i) pattern[i] = static_cast<unsigned char>(i * 17);
    unsigned char back[16] = {};
    const bool saved = device.SaveSensorEEPROM(pattern, 0x100, sizeof pattern);
    const bool loaded = device.LoadSensorEEPROM(0x100, sizeof back, back);
    std::printf("sensor memory at 0x100: %s\n",
                saved && loaded && std::memcmp(pattern, back, sizeof back) == 0 ? "written and read back" : "failed");
    return 0;
}
