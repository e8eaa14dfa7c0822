#pragma once

// The module emulator: one or more emulated modules behind the library's
// platform seam. The module models are a USB transport under the library's
// own USB driver, the one real modules on other systems go through; that
// driver presents them as the modules' kernel driver would (control device
// "\\.\LINK", pipe files "\86" or "\81" and "\02", the two I/O control
// codes, overlapped reads). Creating an Emulator installs it as the
// process-wide driver; destroying it puts back what was there before.
//
// For tests it records the platform calls (the most recent kCallLogKept),
// injects faults, counts the handles, events, transfers and allocations
// open right now, and keeps a simulated clock: waits and pauses take no
// real time. Its calls are safe
// from several threads (one lock); the last error is per thread.

#include <fpcard/emulator/CallLog.h>
#include <fpcard/emulator/Faults.h>
#include <fpcard/emulator/ModuleConfig.h>
#include <fpcard/emulator/ModuleModel.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace fpcard::platform {
class Driver;
}

namespace fpcard::emulator {

// Resources open right now.
struct Accounting {
    int deviceHandles = 0;  // control devices
    int pipeHandles = 0;    // bulk IN and OUT pipe files
    int events = 0;
    int deviceLists = 0;
    int transfers = 0;      // reads still pending
    int allocations = 0;
    std::size_t allocatedBytes = 0;

    bool Clean() const {
        return deviceHandles == 0 && pipeHandles == 0 && events == 0 && deviceLists == 0 && transfers == 0 &&
               allocations == 0;
    }
};

// How an overlapped read whose data is there completes.
enum class Completion {
    Deferred,   // ReadFile reports "pending"; the data arrives at the wait
    Immediate,  // ReadFile completes at once
};

class DriverAdapter;

class Emulator {
public:
    Emulator();
    ~Emulator();
    Emulator(const Emulator&) = delete;
    Emulator& operator=(const Emulator&) = delete;

    // Plugs a module in; it enumerates after the devices plugged in before.
    ModuleModel& AddModule(const ModuleConfig& config = ModuleConfig{});
    // Plugs in a device that is no module: hardware IDs that match nothing,
    // or none at all (an empty list: the device has no hardware-ID property).
    void AddForeignDevice(const std::vector<std::string>& hardwareIds);
    // Makes the hardware-ID property of the last device these raw bytes
    // (terminated or not), reported with `reportedSize` as its data size.
    void SetLastDeviceRawProperty(std::vector<std::uint8_t> bytes, std::uint32_t reportedSize);
    // Unplugs every device.
    void UnplugAll();
    ModuleModel& Module(std::size_t index = 0);
    std::size_t ModuleCount() const;

    // The calls recorded since the last ResetLog, the most recent
    // kCallLogKept of them, oldest first.
    const std::deque<CallRecord>& Log() const;
    std::vector<CallRecord> LogOf(CallKind kind) const;
    void ResetLog();  // also restarts the per-kind ordinals of faults
    FaultPlan& Faults();
    Accounting Resources() const;
    // Simulated milliseconds spent in waits and pauses.
    std::uint64_t ElapsedMs() const;
    void SetCompletion(Completion completion);
    // Makes a failing setup-service enumeration (the list cannot be had).
    void SetDeviceListAvailable(bool available);

private:
    std::unique_ptr<DriverAdapter> adapter_;
    platform::Driver* previous_ = nullptr;  // the driver to put back
};

}  // namespace fpcard::emulator
