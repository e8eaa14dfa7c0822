/*
 * Makes sure that the tests run under the umockdev preload library by executing the same binary
 * once more with a changed environment. LD_PRELOAD gets the library in front of whatever it held,
 * and a marker variable tells the second run from the first.
 */
#include "usbfs/Preload.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace fpcard::usbfs {
namespace {

constexpr char kPreload[] = "libumockdev-preload.so.0";
constexpr char kAgain[] = "FPCARD_USBFS_REEXEC";

bool PreloadPresent() {
    const char* preload = std::getenv("LD_PRELOAD");
    return preload != nullptr && std::strstr(preload, "libumockdev-preload") != nullptr;
}

}  // namespace

void EnsurePreload(char** argv) {
    if (PreloadPresent()) return;
    // The marker limits this to one new start: a second run that still lacks the library exits
    // with 1 instead of looping.
    if (std::getenv(kAgain) != nullptr) {
        std::fprintf(stderr, "%s did not load\n", kPreload);
        std::exit(1);
    }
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
    std::perror("exec under the umockdev preload");
    std::exit(1);
}

}  // namespace fpcard::usbfs
