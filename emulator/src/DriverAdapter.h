#pragma once

// The emulated kernel driver: puts the emulated modules behind the
// library's platform seam. Control device "\\.\LINK", pipe files "\86" or
// "\81" (bulk IN) and "\02" (bulk OUT), the vendor-request and descriptor
// I/O controls, blocking and overlapped reads, events with a simulated
// clock, and the setup service's list of present devices.

#include <fpcard/backend/Driver.h>
#include <fpcard/emulator/Emulator.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fpcard::emulator {

class DriverAdapter final : public platform::Driver {
public:
    struct Device {
        std::unique_ptr<ModuleModel> module;  // null for a foreign device
        std::vector<std::string> hardwareIds;
        bool raw = false;                       // the property is rawProperty as it is
        std::vector<std::uint8_t> rawProperty;
        std::uint32_t rawReportedSize = 0;
    };

    DriverAdapter();
    ~DriverAdapter() override;

    // Devices and test controls.
    std::vector<Device>& Devices() { return devices_; }
    const std::vector<CallRecord>& Log() const { return log_; }
    void ResetLog();
    FaultPlan& Faults() { return faults_; }
    Accounting Resources() const;
    std::uint64_t ElapsedMs() const { return clockMs_; }
    void SetCompletion(Completion completion) { completion_ = completion; }
    void SetDeviceListAvailable(bool available) { deviceListAvailable_ = available; }
    void DropPendingReads() { pending_.clear(); }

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
    std::uint32_t LastError() override { return lastError_; }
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
    struct Entry {
        Kind kind = Kind::Device;
        ModuleModel* module = nullptr;
        bool overlapped = false;   // pipes: opened for overlapped I/O
        bool signalled = false;    // events
        bool manualReset = false;  // events
        std::vector<std::size_t> snapshot;  // device lists: indexes into devices_
    };
    struct PendingRead {
        platform::Handle pipe = nullptr;
        std::uint8_t* buffer = nullptr;
        std::uint32_t size = 0;
        platform::AsyncRecord* async = nullptr;
        bool never = false;
    };

    // Starts a log record of a call and finds the fault aimed at it.
    CallRecord& Begin(CallKind kind, platform::Handle handle);
    const Fault* FaultFor(const CallRecord& record) const;
    bool Finish(CallRecord& record, bool result, std::uint32_t error = 0);
    Entry* Find(platform::Handle h, Kind kind);
    platform::Handle NewHandle(Entry entry);
    std::uint32_t Deliver(ModuleModel& module, std::uint8_t* buffer, std::uint32_t size, std::uint32_t cap,
                          bool* hadData);
    void Signal(platform::Handle event);
    void CancelReadsOf(platform::Handle pipe);

    std::vector<Device> devices_;
    std::map<platform::Handle, Entry> handles_;
    std::uintptr_t nextHandle_ = 0x1000;
    std::vector<PendingRead> pending_;
    std::map<void*, std::size_t> allocations_;
    std::vector<CallRecord> log_;
    std::map<CallKind, int> ordinals_;
    FaultPlan faults_;
    std::uint32_t lastError_ = 0;
    std::uint64_t clockMs_ = 0;
    Completion completion_ = Completion::Deferred;
    bool deviceListAvailable_ = true;
};

}  // namespace fpcard::emulator
