#pragma once

// The emulated device nodes exist only for a process that runs with
// umockdev's preload library first. A program started without it (as
// ctest starts it) runs itself again with it.

namespace fpcard::usbfs {

// Returns when the preload is in place; otherwise executes the program
// again under it and does not return (exits with 1 when that fails).
void EnsurePreload(char** argv);

}  // namespace fpcard::usbfs
