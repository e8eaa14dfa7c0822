// The usbfs tests' main: the emulated device nodes exist only for a process
// that runs with umockdev's preload library first. Started without it (as
// ctest does), the program runs itself again with it.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr char kPreload[] = "libumockdev-preload.so.0";
constexpr char kAgain[] = "FPCARD_USBFS_REEXEC";

bool PreloadPresent() {
    const char* preload = std::getenv("LD_PRELOAD");
    return preload != nullptr && std::strstr(preload, "libumockdev-preload") != nullptr;
}

void RunAgainUnderPreload(char** argv) {
    std::string preload = kPreload;
    if (const char* existing = std::getenv("LD_PRELOAD"); existing != nullptr && *existing != '\0')
        preload += std::string(":") + existing;
    setenv("LD_PRELOAD", preload.c_str(), 1);
    // AddressSanitizer refuses to start when another library comes first.
    std::string asan = "verify_asan_link_order=0";
    if (const char* existing = std::getenv("ASAN_OPTIONS"); existing != nullptr && *existing != '\0')
        asan = std::string(existing) + ":" + asan;
    setenv("ASAN_OPTIONS", asan.c_str(), 1);
    setenv(kAgain, "1", 1);
    execv("/proc/self/exe", argv);
    std::perror("usbfs tests: exec under the umockdev preload");
    std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    if (!PreloadPresent()) {
        if (std::getenv(kAgain) != nullptr) {
            std::fprintf(stderr, "usbfs tests: %s did not load\n", kPreload);
            return 1;
        }
        RunAgainUnderPreload(argv);
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
