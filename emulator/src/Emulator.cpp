#include <fpcard/emulator/Emulator.h>

#include "DriverAdapter.h"

#include <stdexcept>

namespace fpcard::emulator {

Emulator::Emulator() : adapter_(std::make_unique<DriverAdapter>()) {
    previous_ = platform::InstallDriver(adapter_.get());
}

Emulator::~Emulator() {
    adapter_->DropPendingReads();
    platform::InstallDriver(previous_);
}

ModuleModel& Emulator::AddModule(const ModuleConfig& config) {
    DriverAdapter::Device device;
    device.module = std::make_unique<ModuleModel>(config);
    ModuleModel& module = *device.module;
    adapter_->Devices().push_back(std::move(device));
    return module;
}

void Emulator::AddForeignDevice(const std::vector<std::string>& hardwareIds) {
    DriverAdapter::Device device;
    device.hardwareIds = hardwareIds;
    adapter_->Devices().push_back(std::move(device));
}

void Emulator::SetLastDeviceRawProperty(std::vector<std::uint8_t> bytes, std::uint32_t reportedSize) {
    if (adapter_->Devices().empty()) return;
    auto& device = adapter_->Devices().back();
    device.raw = true;
    device.rawProperty = std::move(bytes);
    device.rawReportedSize = reportedSize;
}

void Emulator::UnplugAll() {
    adapter_->DropPendingReads();
    adapter_->Devices().clear();
}

ModuleModel& Emulator::Module(std::size_t index) {
    for (auto& device : adapter_->Devices())
        if (device.module && index-- == 0) return *device.module;
    throw std::out_of_range("no emulated module with that index");
}

std::size_t Emulator::ModuleCount() const {
    std::size_t count = 0;
    for (auto& device : adapter_->Devices())
        if (device.module) ++count;
    return count;
}

const std::vector<CallRecord>& Emulator::Log() const { return adapter_->Log(); }

std::vector<CallRecord> Emulator::LogOf(CallKind kind) const {
    std::vector<CallRecord> records;
    for (const CallRecord& record : adapter_->Log())
        if (record.kind == kind) records.push_back(record);
    return records;
}

void Emulator::ResetLog() { adapter_->ResetLog(); }
FaultPlan& Emulator::Faults() { return adapter_->Faults(); }
Accounting Emulator::Resources() const { return adapter_->Resources(); }
std::uint64_t Emulator::ElapsedMs() const { return adapter_->ElapsedMs(); }
void Emulator::SetCompletion(Completion completion) { adapter_->SetCompletion(completion); }
void Emulator::SetDeviceListAvailable(bool available) { adapter_->SetDeviceListAvailable(available); }

const char* CallKindName(CallKind kind) {
    switch (kind) {
    case CallKind::Open: return "Open";
    case CallKind::Control: return "Control";
    case CallKind::Read: return "Read";
    case CallKind::Write: return "Write";
    case CallKind::NewEvent: return "NewEvent";
    case CallKind::Wait: return "Wait";
    case CallKind::Cancel: return "Cancel";
    case CallKind::Close: return "Close";
    case CallKind::Pause: return "Pause";
    case CallKind::DeviceListOpen: return "DeviceListOpen";
    case CallKind::DeviceListEnum: return "DeviceListEnum";
    case CallKind::DeviceListProperty: return "DeviceListProperty";
    case CallKind::DeviceListClose: return "DeviceListClose";
    case CallKind::Alloc: return "Alloc";
    case CallKind::Free: return "Free";
    }
    return "?";
}

}  // namespace fpcard::emulator
