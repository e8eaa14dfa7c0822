/*
 * Installs a DriverAdapter as the platform driver for as long as the object lives and puts the
 * previous driver back at the end. The other methods forward to the adapter or its transport.
 * Emulators that overlap must end in reverse order of creation, since each one restores the driver
 * it found.
 */
#include <fpcard/emulator/Emulator.h>

#include "DriverAdapter.h"

#include <fpcard/backend/Driver.h>

#include <stdexcept>

namespace fpcard::emulator {

Emulator::Emulator() : adapter_(std::make_unique<DriverAdapter>()) {
    // The installed pointer is borrowed; adapter_ keeps ownership and is already built at this
    // point.
    previous_ = platform::InstallDriver(adapter_.get());
}

Emulator::~Emulator() {
    adapter_->DropPendingReads();
    // adapter_ is destroyed only after this body, when the previous driver is already back in
    // place.
    platform::InstallDriver(previous_);
}

ModuleModel& Emulator::AddModule(const ModuleConfig& config) { return adapter_->AddModule(config); }

void Emulator::AddForeignDevice(const std::vector<std::string>& hardwareIds) {
    adapter_->AddForeignDevice(hardwareIds);
}

void Emulator::SetLastDeviceRawProperty(std::vector<std::uint8_t> bytes, std::uint32_t reportedSize) {
    adapter_->SetLastDeviceRawProperty(std::move(bytes), reportedSize);
}

void Emulator::UnplugAll() { adapter_->UnplugAll(); }

ModuleModel& Emulator::Module(std::size_t index) {
    // The transport reports a bad index as null, which becomes an exception here: with two
    // modules, 0 and 1 work and 2 throws.
    if (ModuleModel* module = adapter_->Transport().Module(index)) return *module;
    throw std::out_of_range("no emulated module with that index");
}

std::size_t Emulator::ModuleCount() const { return adapter_->Transport().ModuleCount(); }

const std::deque<CallRecord>& Emulator::Log() const { return adapter_->Log(); }
std::vector<CallRecord> Emulator::LogOf(CallKind kind) const { return adapter_->LogOf(kind); }
void Emulator::ResetLog() { adapter_->ResetLog(); }
FaultPlan& Emulator::Faults() { return adapter_->Faults(); }
Accounting Emulator::Resources() const { return adapter_->Resources(); }
std::uint64_t Emulator::ElapsedMs() const { return adapter_->ElapsedMs(); }
void Emulator::SetCompletion(Completion completion) { adapter_->SetCompletion(completion); }
void Emulator::SetDeviceListAvailable(bool available) { adapter_->SetDeviceListAvailable(available); }

const char* CallKindName(CallKind kind) {
    // Without a default case, compilers can warn when a new kind has no name here.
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
    // Reached only by a value outside the cases above.
    return "?";
}

}  // namespace fpcard::emulator
