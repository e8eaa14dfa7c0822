#pragma once

// The emulator's seam layer: the driver the Emulator installs. It records
// every platform call, injects the planned faults, counts what is open and
// hands each call on to the library's USB driver, which reaches the
// emulated modules through the EmulatedTransport. Faults that only a
// driver-shaped call can have live here: a read that stays pending or
// comes short, a device without a hardware-ID property, a raw property
// with a lying reported size, a device list that cannot be had. Memory
// comes from here too, so that every allocation is counted.
//
// One lock serialises the calls; the last error is per thread.

#include "EmulatedTransport.h"

#include <fpcard/backend/Driver.h>
#include <fpcard/emulator/Emulator.h>

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace fpcard::emulator {

class DriverAdapter final : public platform::Driver {
public:
    DriverAdapter();
    ~DriverAdapter() override;

    // Devices.
    EmulatedTransport& Transport() { return transport_; }
    ModuleModel& AddModule(const ModuleConfig& config);
    void AddForeignDevice(const std::vector<std::string>& hardwareIds);
    void SetLastDeviceRawProperty(std::vector<std::uint8_t> bytes, std::uint32_t reportedSize);
    void UnplugAll();

    // Test controls.
    const std::deque<CallRecord>& Log() const { return log_; }
    std::vector<CallRecord> LogOf(CallKind kind) const;
    void ResetLog();
    FaultPlan& Faults() { return faults_; }
    Accounting Resources() const;
    std::uint64_t ElapsedMs() const { return transport_.ElapsedMs(); }
    void SetCompletion(Completion completion) { transport_.SetCompletion(completion); }
    void SetDeviceListAvailable(bool available);
    void DropPendingReads();

    // The seam.
    platform::Handle Open(const char* path, std::uint32_t access, std::uint32_t share, std::uint32_t disposition,
                          std::uint32_t flags) override;
    bool Control(platform::Handle h, std::uint32_t code, const void* in, std::uint32_t inSize, void* out,
                 std::uint32_t outSize, std::uint32_t* returned) override;
    bool Read(platform::Handle h, void* buffer, std::uint32_t size, std::uint32_t* transferred,
              platform::AsyncRecord* async) override;
    bool Write(platform::Handle h, const void* buffer, std::uint32_t size, std::uint32_t* transferred,
               platform::AsyncRecord* async) override;
    platform::Handle NewEvent(bool manualReset, bool initiallySignalled) override;
    std::uint32_t Wait(platform::Handle h, std::uint32_t milliseconds) override;
    bool Cancel(platform::Handle h) override;
    bool Close(platform::Handle h) override;
    std::uint32_t LastError() override;
    void Pause(std::uint32_t milliseconds) override;
    platform::Handle DeviceListOpen(std::uint32_t flags) override;
    bool DeviceListEnum(platform::Handle list, std::uint32_t index, platform::DeviceInfoRecord* record) override;
    bool DeviceListProperty(platform::Handle list, platform::DeviceInfoRecord* record, std::uint32_t property,
                            std::uint8_t* buffer, std::uint32_t bufferSize, std::uint32_t* requiredSize) override;
    bool DeviceListClose(platform::Handle list) override;
    void* Alloc(std::size_t size, bool zeroFill) override;
    void Free(void* block) override;

private:
    enum class Kind { Device, InPipe, OutPipe, Event, DeviceList };
    // What the seam says of a device's hardware-ID property instead of the
    // USB driver.
    struct PropertyOverride {
        bool absent = false;  // the device has no hardware-ID property
        std::vector<std::uint8_t> raw;
        std::uint32_t reportedSize = 0;
    };
    struct ListState {
        std::vector<std::uint64_t> identities;            // the devices at open, in order
        std::map<std::uint32_t, std::uint64_t> byDevInst;  // filled by DeviceListEnum
    };

    // Starts a log record of a call and finds the fault aimed at it.
    CallRecord& Begin(CallKind kind, platform::Handle handle);
    const Fault* FaultFor(const CallRecord& record) const;
    bool Finish(CallRecord& record, bool result, std::uint32_t error = 0);
    // Finishes a call handed on to the USB driver with its outcome.
    bool Forwarded(CallRecord& record, bool result);
    bool Injected(CallRecord& record, const Fault& fault);
    const PropertyOverride* OverrideFor(platform::Handle list, const platform::DeviceInfoRecord* record) const;

    EmulatedTransport transport_;
    std::unique_ptr<platform::Driver> usb_;  // over transport_
    mutable std::mutex mutex_;
    std::map<platform::Handle, Kind> handles_;
    std::map<platform::Handle, bool> overlappedPipes_;
    std::map<platform::Handle, ListState> lists_;
    std::map<std::uint64_t, PropertyOverride> overrides_;
    std::map<void*, std::size_t> allocations_;
    std::deque<CallRecord> log_;  // the most recent kCallLogKept calls
    std::map<CallKind, int> ordinals_;
    FaultPlan faults_;
    bool deviceListAvailable_ = true;
};

}  // namespace fpcard::emulator
