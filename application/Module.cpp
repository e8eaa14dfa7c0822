// Module: finding, opening and identifying a module, and its plain
// control requests.

#include <fpcard/CUSB.h>
#include <fpcard/Module.h>

#include "application/Failure.h"
#include "device/ModelTable.h"
#include "device/PipeNames.h"
#include "platform/Platform.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace fpcard {

using application::BeginCall;
using application::Fault;
using application::ModuleFailure;

Module::Module() = default;
Module::~Module() = default;
Module::Module(Module&& other) noexcept = default;
Module& Module::operator=(Module&& other) noexcept = default;
Module::Module(std::unique_ptr<CUSB> device) : device_(std::move(device)) {}

Result<Module> Module::Open() {
    BeginCall();
    Module module(std::make_unique<CUSB>());
    if (module.device_->devicePath[0] == 0)
        return Fault(Reason::NoModule, "no fingerprint module is attached (or its driver is missing)");
    if (Status started = module.Start(); !started) return started.error();
    return Result<Module>(std::move(module));
}

Result<Module> Module::Open(int type) {
    Module module(std::make_unique<CUSB>(type));
    if (module.device_->devicePath[0] == 0)
        return Fault(Reason::InvalidArgument, "type code " + std::to_string(type) + " has no module link");
    if (Status started = module.Start(); !started) return started.error();
    return Result<Module>(std::move(module));
}

Result<Module> Module::Open(const AttachedModule& attached) {
    // Only the control device of a known link: the path reaches the driver.
    bool known = false;
    for (const detail::DeviceLink* link : detail::kAllLinks)
        known = known || attached.path == std::string("\\\\.\\") + link->name;
    if (!known) return Fault(Reason::InvalidArgument, "'" + attached.path + "' is no module path");
    // A type code of the link spares a discovery run.
    auto device = attached.types.empty() ? std::make_unique<CUSB>(-1) : std::make_unique<CUSB>(attached.types.front());
    std::memset(device->devicePath, 0, sizeof device->devicePath);
    std::memcpy(device->devicePath, attached.path.data(), attached.path.size());
    detail::ApplyPipeNameRule(*device);
    Module module(std::move(device));
    if (Status started = module.Start(); !started) return started.error();
    return Result<Module>(std::move(module));
}

Status Module::Start() {
    CUSB& device = *device_;
    BeginCall();
    const bool opened = device.USBOn();
    device.USBOff();
    if (!opened) return ModuleFailure(device, "cannot open the module", Reason::NoModule, "it is not attached");
    std::copy(std::begin(device.deviceDescriptor), std::end(device.deviceDescriptor), identity_.descriptor.begin());
    BeginCall();
    if (!device.Init(0, identity_.reply.data())) {
        if (application::TraceShowsFailure())
            return ModuleFailure(device, "cannot identify the module", Reason::TransportError, "");
        identity_.reply = {};
        return {};  // refused: the module still captures
    }
    identity_.identified = true;
    identity_.type = device.deviceType;
    identity_.protocolLevel = device.protocolLevel;
    identity_.model = FindModel(device.deviceType);
    identity_.gates = GatesFor(device.deviceType, device.protocolLevel);
    return {};
}

std::string Module::Path() const { return device_ ? device_->devicePath : ""; }

CUSB& Module::Device() {
    // An empty module still hands out an object, one without a path.
    if (!device_) device_ = std::make_unique<CUSB>(-1);
    return *device_;
}

namespace {

Status Switch(CUSB* device, bool (CUSB::*request)(bool), bool on, const char* what) {
    if (!device) return Fault(Reason::NoModule, std::string(what) + ": no module is open");
    BeginCall();
    if ((device->*request)(on)) return {};
    return ModuleFailure(*device, what, Reason::ModuleRefused, "the module refused the request");
}

}  // namespace

Status Module::SetLed(bool on) { return Switch(device_.get(), &CUSB::SetLED, on, "cannot switch the LED"); }

Status Module::SetLiveDetect(bool on) {
    return Switch(device_.get(), &CUSB::SetLiveDetect, on, "cannot switch live-finger detection");
}

Result<std::uint8_t> Module::UsbSpeed() {
    if (!device_) return Fault(Reason::NoModule, "cannot read the USB speed: no module is open");
    unsigned char speed[4] = {};
    BeginCall();
    const unsigned char status = device_->GetUsbSpeed(speed);
    if (status == STATUS_SUCCESS) return speed[0];
    if (application::IsGateStatus(status)) {
        return Fault(Reason::NotSupported, "cannot read the USB speed: module type " +
                                               std::to_string(device_->deviceType) + " does not report it");
    }
    return ModuleFailure(*device_, "cannot read the USB speed", Reason::ModuleRefused, "the module refused the request");
}

Result<std::array<std::uint8_t, 4>> Module::ReadControl(std::array<std::uint8_t, 4> query) {
    if (!device_) return Fault(Reason::NoModule, "cannot read the control values: no module is open");
    BeginCall();
    if (!device_->GetCtl(query.data()))
        return ModuleFailure(*device_, "cannot read the control values", Reason::ModuleRefused,
                             "the module refused the request");
    return query;
}

Status Module::WriteControl(std::array<std::uint8_t, 4> values) {
    if (!device_) return Fault(Reason::NoModule, "cannot write the control values: no module is open");
    BeginCall();
    if (!device_->SetCtl(values[0], values[1], values[2], values[3]))
        return ModuleFailure(*device_, "cannot write the control values", Reason::ModuleRefused,
                             "the module refused the request");
    return {};
}

void Module::Pause(unsigned milliseconds) { platform::Pause(milliseconds); }

}  // namespace fpcard
