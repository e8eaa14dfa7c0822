#pragma once

// The driver's messages go to pcscd's log (stderr when it runs in the
// foreground, else syslog), or to stderr where no pcscd loaded the driver.
// They name readers, devices and outcomes, never a key or an APDU's data.

namespace fpcard::pcsc {

enum class LogLevel { Debug = 0, Info = 1, Error = 2 };

void Log(LogLevel level, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace fpcard::pcsc
