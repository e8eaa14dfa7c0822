#pragma once

// How the binding calls into the library: every call that talks to a
// module (or to the emulator behind it) runs without the GIL, so that
// other Python threads go on meanwhile, and under one process-wide lock,
// because the library's objects and the emulator serve one thread at a
// time. The lock is taken only after the GIL is let go, so a thread that
// waits for it never holds the GIL; it is recursive, so that a progress
// callback may use the emulator.

#include <pybind11/pybind11.h>

#include <mutex>
#include <utility>

namespace fpcard::python {

std::recursive_mutex& DeviceLock();

template <typename F>
auto Blocking(F&& call) -> decltype(call()) {
    pybind11::gil_scoped_release release;
    std::lock_guard<std::recursive_mutex> lock(DeviceLock());
    return std::forward<F>(call)();
}

}  // namespace fpcard::python
