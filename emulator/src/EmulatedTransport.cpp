/*
 * Plays a USB bus in memory: devices sit in a list, and a session opened on one passes control and
 * bulk transfers to its module model under the transport's lock. An asynchronous read is answered
 * at submission or parked in pending_, where event handling, a cancel or the end of its session
 * finishes it. Devices are shared, so a session keeps its device after an unplug and learns of it
 * from the attached flag. The lock is not recursive: a completion must not call a session or
 * transport method that takes it. The transport must outlive its sessions, whose destructors use
 * it.
 */
#include "EmulatedTransport.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace fpcard::emulator {

using platform::UsbError;

namespace {

constexpr std::uint8_t kBulk = 2;
constexpr std::uint16_t kHighSpeedPacket = 512;
constexpr std::uint32_t kNoTimeout = 0xFFFFFFFFu;

// Reads up to four hex digits behind the first occurrence of the tag. strtoul stops at the first
// character that is no hex digit, so "&MI_01&X" gives 1. A missing tag gives 0, the same as a
// field of zeros.
std::uint16_t HexField(const std::string& id, const char* tag) {
    const std::size_t at = id.find(tag);
    if (at == std::string::npos) return 0;
    return static_cast<std::uint16_t>(std::strtoul(id.substr(at + std::strlen(tag), 4).c_str(), nullptr, 16));
}

// The interface an "&MI_nn" hardware ID names, else 0. Hardware IDs are
// matched ignoring case, so "&mi_01" names interface 1 too.
std::uint8_t InterfaceNumberOf(const std::vector<std::string>& ids) {
    // Each ID is copied, since the upper-casing below must not change the caller's strings. The
    // first ID with the tag decides.
    for (std::string id : ids) {
        std::transform(id.begin(), id.end(), id.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        if (id.find("&MI_") != std::string::npos) return static_cast<std::uint8_t>(HexField(id, "&MI_"));
    }
    return 0;
}

// Moves what the module has queued into the buffer of an asynchronous read:
// Ok with the count, or Pipe when the module takes no read there.
UsbError Deliver(ModuleModel& module, std::uint8_t endpoint, std::uint8_t* data, std::size_t size,
                 std::size_t* count) {
    // Both callers check PendingIn() first, so an empty result here is a refused read and not a
    // lack of data.
    const auto delivered = module.BulkIn(endpoint, data, size);
    *count = delivered.value_or(0);
    return delivered ? UsbError::Ok : UsbError::Pipe;
}

}  // namespace

// An open emulated device with its interface claimed.
class EmulatedSession final : public platform::UsbSession {
public:
    EmulatedSession(EmulatedTransport& transport, std::shared_ptr<EmulatedTransport::Device> device)
        : transport_(transport), device_(std::move(device)) {
        ++transport_.openSessions_;  // constructed under the transport's lock
    }
    // Endpoint 0 cancels on every endpoint. No transfer may outlast its session, because
    // HandleEvents follows the raw session pointer kept in the record. The completions run here,
    // still under the lock.
    ~EmulatedSession() override {
        std::lock_guard<std::mutex> lock(transport_.mutex_);
        transport_.CancelLocked(this, 0);
        --transport_.openSessions_;
    }

    // The time-out parameter is ignored, as the model answers at once. A model without an answer
    // to the request shows up as Pipe, the stall of a real device.
    UsbError Control(const platform::UsbSetup& setup, std::uint8_t* data, std::uint32_t,
                     std::size_t* transferred) override {
        std::lock_guard<std::mutex> lock(transport_.mutex_);
        *transferred = 0;
        if (!device_->attached) return UsbError::NoDevice;
        SetupPacket packet;
        packet.requestType = setup.requestType;
        packet.request = setup.request;
        packet.value = setup.value;
        packet.index = setup.index;
        packet.length = setup.length;
        const auto answer = device_->module->Control(packet);
        if (!answer) return UsbError::Pipe;
        // The shorter of the two lengths counts: a request for 64 bytes with an 18-byte answer
        // transfers 18, a request for 8 transfers 8.
        const std::size_t n = std::min<std::size_t>(setup.length, answer->size());
        // Bit 7 of the request type marks a transfer from device to host; only then is the
        // caller's buffer written.
        if ((setup.requestType & 0x80) != 0 && n > 0) std::memcpy(data, answer->data(), n);
        *transferred = n;
        return UsbError::Ok;
    }

    // There are no partial writes: the count is the full size on Ok and 0 on any error.
    UsbError BulkOut(std::uint8_t endpoint, const std::uint8_t* data, std::size_t size, std::uint32_t,
                     std::size_t* transferred) override {
        std::lock_guard<std::mutex> lock(transport_.mutex_);
        *transferred = 0;
        if (!device_->attached) return UsbError::NoDevice;
        if (!device_->module->BulkOut(endpoint, data, size)) return UsbError::Pipe;  // nothing expected: a stall
        *transferred = size;
        return UsbError::Ok;
    }

    UsbError BulkIn(std::uint8_t endpoint, std::uint8_t* data, std::size_t size, std::uint32_t,
                    std::size_t* transferred) override {
        std::lock_guard<std::mutex> lock(transport_.mutex_);
        *transferred = 0;
        if (!device_->attached) return UsbError::NoDevice;
        // An empty result means Timeout here, whereas Deliver reports it as Pipe for asynchronous
        // reads.
        const auto delivered = device_->module->BulkIn(endpoint, data, size);
        // Nothing queued: a real read would wait for ever; the emulator
        // answers as if a time-out had ended it.
        if (!delivered) return UsbError::Timeout;
        *transferred = *delivered;
        return UsbError::Ok;
    }

    // An error return means the completion will not be called. After Ok the result, good or bad,
    // arrives through the completion, unless DropPendingTransfers discards the record.
    UsbError SubmitBulkIn(std::uint8_t endpoint, std::uint8_t* data, std::size_t size,
                          platform::UsbCompletion completion) override {
        std::lock_guard<std::mutex> lock(transport_.mutex_);
        if (!device_->attached) return UsbError::NoDevice;
        ModuleModel& module = *device_->module;
        // The hold applies to one submission and is used up here, behind the attached check, so a
        // submission refused with NoDevice leaves it set.
        const bool held = transport_.holdNext_;
        transport_.holdNext_ = false;
        if (!held && transport_.completion_ == Completion::Immediate && module.PendingIn() > 0) {
            std::size_t count = 0;
            const UsbError status = Deliver(module, endpoint, data, size, &count);
            // This runs before the submission returns, so the caller must have its own record of
            // the transfer ready beforehand.
            completion(status, count);
            return UsbError::Ok;
        }
        // Only the pointer to the buffer is kept: the buffer must stay valid until the transfer
        // completes or is dropped.
        transport_.pending_.push_back({this, endpoint, data, size, std::move(completion), held});
        return UsbError::Ok;
    }

    // The cancelled completions have already run when this returns; there is no later event to
    // wait for.
    UsbError CancelTransfers(std::uint8_t endpoint) override {
        std::lock_guard<std::mutex> lock(transport_.mutex_);
        transport_.CancelLocked(this, endpoint);
        return UsbError::Ok;
    }

    // The transport keeps no halt state of its own, so there is nothing to clear.
    UsbError ClearHalt(std::uint8_t) override { return UsbError::Ok; }

    EmulatedTransport::Device& Device() const { return *device_; }

private:
    EmulatedTransport& transport_;
    std::shared_ptr<EmulatedTransport::Device> device_;
};

EmulatedTransport::EmulatedTransport() = default;
EmulatedTransport::~EmulatedTransport() = default;

// The device owns the model and the caller gets a borrowed pointer. It stays valid while the list,
// a session or an enumerated info still holds the device.
std::uint64_t EmulatedTransport::AddModule(const ModuleConfig& config, ModuleModel** module) {
    auto device = std::make_shared<Device>();
    device->module = std::make_shared<ModuleModel>(config);
    device->hardwareIds = device->module->HardwareIds();
    *module = device->module.get();
    std::lock_guard<std::mutex> lock(mutex_);
    // Identities only count up, while the port follows the list's length. After two devices and
    // UnplugAll, the next one gets identity 3 but port 1 again.
    device->identity = nextIdentity_++;
    device->location = "bus 1 port " + std::to_string(devices_.size() + 1);
    devices_.push_back(device);
    return device->identity;
}

// The module pointer stays null, which is how InfoOf, Open and the module lookups tell a foreign
// device.
std::uint64_t EmulatedTransport::AddForeignDevice(const std::vector<std::string>& hardwareIds) {
    auto device = std::make_shared<Device>();
    device->hardwareIds = hardwareIds;
    std::lock_guard<std::mutex> lock(mutex_);
    device->identity = nextIdentity_++;
    device->location = "bus 1 port " + std::to_string(devices_.size() + 1);
    devices_.push_back(device);
    return device->identity;
}

void EmulatedTransport::UnplugAll() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Transfers still pending end with NoDevice at the next event handling.
    for (auto& device : devices_) device->attached = false;
    // This drops only the list's references. Open sessions hold the same objects, hence the flag
    // is cleared on each device before the list forgets it.
    devices_.clear();
}

std::vector<std::uint64_t> EmulatedTransport::Identities() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::uint64_t> identities;
    for (const auto& device : devices_) identities.push_back(device->identity);
    return identities;
}

// The index counts modules only: with a foreign device plugged in first, index 0 is the second
// device. The decrement sits behind the null test so that foreign devices do not use up the index.
ModuleModel* EmulatedTransport::Module(std::size_t index) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& device : devices_)
        if (device->module && index-- == 0) return device->module.get();
    return nullptr;
}

std::size_t EmulatedTransport::ModuleCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<std::size_t>(
        std::count_if(devices_.begin(), devices_.end(), [](const auto& device) { return device->module != nullptr; }));
}

void EmulatedTransport::SetCompletion(Completion completion) {
    std::lock_guard<std::mutex> lock(mutex_);
    completion_ = completion;
}

std::uint64_t EmulatedTransport::ElapsedMs() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return clockMs_;
}

std::size_t EmulatedTransport::PendingTransfers() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return pending_.size();
}

std::size_t EmulatedTransport::OpenSessions() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return openSessions_;
}

void EmulatedTransport::DropPendingTransfers() {
    std::lock_guard<std::mutex> lock(mutex_);
    pending_.clear();
}

void EmulatedTransport::HoldNextSubmission(bool hold) {
    std::lock_guard<std::mutex> lock(mutex_);
    holdNext_ = hold;
}

// Takes no lock itself; Enumerate calls it with the lock held.
platform::UsbDeviceInfo EmulatedTransport::InfoOf(const std::shared_ptr<Device>& device) const {
    platform::UsbDeviceInfo info;
    // Open casts this pointer back to a Device, so an info leads to its device without a search of
    // the list.
    info.device = device;
    info.identity = device->identity;
    info.hardwareIds = device->hardwareIds;
    info.location = device->location;
    if (device->module) {
        const auto descriptor = device->module->DeviceDescriptor();
        std::copy(descriptor.begin(), descriptor.end(), info.descriptor.begin());
        platform::UsbInterface interface;
        interface.number = InterfaceNumberOf(device->hardwareIds);
        interface.interfaceClass = 0xFF;
        interface.endpoints = {{device->module->InEndpoint(), kBulk, kHighSpeedPacket},
                               {kOutEndpoint, kBulk, kHighSpeedPacket}};
        info.interfaces.push_back(interface);
    } else {
        const std::string id = device->hardwareIds.empty() ? std::string() : device->hardwareIds.front();
        const std::uint16_t vendor = HexField(id, "VID_");
        const std::uint16_t product = HexField(id, "PID_");
        // A USB 2.0 device descriptor of 18 bytes with multi-byte fields low byte first: vendor
        // 0x1234 is stored as 0x34, 0x12. Without a hardware ID both vendor and product are 0.
        info.descriptor = {18, 1, 0x00, 0x02, 0, 0, 0, 64,
                           static_cast<std::uint8_t>(vendor), static_cast<std::uint8_t>(vendor >> 8),
                           static_cast<std::uint8_t>(product), static_cast<std::uint8_t>(product >> 8),
                           0, 1, 0, 0, 0, 1};
    }
    return info;
}

UsbError EmulatedTransport::Enumerate(std::vector<platform::UsbDeviceInfo>* devices) {
    std::lock_guard<std::mutex> lock(mutex_);
    devices->clear();
    for (const auto& device : devices_) devices->push_back(InfoOf(device));
    return UsbError::Ok;
}

UsbError EmulatedTransport::Open(const platform::UsbDeviceInfo& info, std::uint8_t interfaceNumber,
                                 std::unique_ptr<platform::UsbSession>* session) {
    // The cast is unchecked, so the info must come from this transport's own Enumerate.
    auto device = std::static_pointer_cast<Device>(info.device);
    std::lock_guard<std::mutex> lock(mutex_);
    // An info taken before an unplug still holds its device, and the flag turns it away here.
    if (!device || !device->attached) return UsbError::NoDevice;
    if (!device->module || interfaceNumber != InterfaceNumberOf(device->hardwareIds)) return UsbError::NotFound;
    *session = std::make_unique<EmulatedSession>(*this, std::move(device));
    return UsbError::Ok;
}

// The caller must hold the lock. The completion is moved out and its record erased before the
// call, so a finished transfer is no longer in the list when its completion runs.
void EmulatedTransport::CancelLocked(const EmulatedSession* session, std::uint8_t endpoint) {
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (it->session == session && (endpoint == 0 || it->endpoint == endpoint)) {
            platform::UsbCompletion completion = std::move(it->completion);
            it = pending_.erase(it);
            completion(UsbError::Cancelled, 0);
        } else {
            ++it;
        }
    }
}

// Makes one pass over the pending transfers in order of submission. If `done` is still unset
// afterwards, the whole time-out is added to the clock, even when some transfers completed: a wait
// of 500 adds 500 without sleeping.
UsbError EmulatedTransport::HandleEvents(std::uint32_t timeoutMs, const std::atomic<bool>& done) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = pending_.begin(); it != pending_.end();) {
        EmulatedTransport::Device& device = it->session->Device();
        UsbError status = UsbError::Ok;
        std::size_t count = 0;
        // Tested before the hold, so that an unplug also ends held transfers.
        if (!device.attached) {
            status = UsbError::NoDevice;
        } else if (!it->held && device.module->PendingIn() > 0) {
            // The queue is asked again for each transfer, as an earlier delivery in this pass may
            // have emptied it.
            status = Deliver(*device.module, it->endpoint, it->data, it->size, &count);
        } else {
            ++it;
            continue;
        }
        platform::UsbCompletion completion = std::move(it->completion);
        it = pending_.erase(it);
        completion(status, count);
    }
    // Read after the pass, so a flag set by one of the completions above ends the wait in this
    // same call.
    if (done.load()) return UsbError::Ok;
    // Nothing can end a wait without time-out: a real one would hang.
    if (timeoutMs == kNoTimeout) return UsbError::InvalidParam;
    clockMs_ += timeoutMs;
    return UsbError::Timeout;
}

void EmulatedTransport::Pause(std::uint32_t milliseconds) {
    std::lock_guard<std::mutex> lock(mutex_);
    clockMs_ += milliseconds;
}

}  // namespace fpcard::emulator
