#include "pcsc/src/Log.h"

#include <cstdarg>
#include <cstdio>

// pcscd's own log function, found in the daemon that loads the driver.
extern "C" void log_msg(const int priority, const char* fmt, ...) __attribute__((weak));

namespace fpcard::pcsc {

void Log(LogLevel level, const char* format, ...) {
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    if (log_msg != nullptr) log_msg(static_cast<int>(level), "fpcard-pcsc: %s", text);
    else std::fprintf(stderr, "fpcard-pcsc: %s\n", text);
}

}  // namespace fpcard::pcsc
