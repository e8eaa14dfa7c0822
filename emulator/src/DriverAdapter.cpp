#include "DriverAdapter.h"

#include "ByteOrder.h"

#include <fpcard/emulator/ModuleModel.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace fpcard::emulator {

using platform::Handle;

namespace {

constexpr std::uint32_t kVendorRequestCode = 0x22000C;
constexpr std::uint32_t kDescriptorCode = 0x220010;
constexpr std::uint32_t kRequestBlockSize = 12;
constexpr std::uint32_t kInfinite = 0xFFFFFFFFu;
constexpr char kPrefix[] = "\\\\.\\";

}  // namespace

DriverAdapter::DriverAdapter() = default;
DriverAdapter::~DriverAdapter() {
    for (auto& [block, size] : allocations_) std::free(block);
}

void DriverAdapter::ResetLog() {
    log_.clear();
    ordinals_.clear();
}

Accounting DriverAdapter::Resources() const {
    Accounting a;
    for (const auto& [handle, entry] : handles_) {
        switch (entry.kind) {
        case Kind::Device: ++a.deviceHandles; break;
        case Kind::InPipe:
        case Kind::OutPipe: ++a.pipeHandles; break;
        case Kind::Event: ++a.events; break;
        case Kind::DeviceList: ++a.deviceLists; break;
        }
    }
    a.allocations = static_cast<int>(allocations_.size());
    for (const auto& [block, size] : allocations_) a.allocatedBytes += size;
    return a;
}

CallRecord& DriverAdapter::Begin(CallKind kind, Handle handle) {
    CallRecord record;
    record.kind = kind;
    record.ordinal = ++ordinals_[kind];
    record.handle = handle;
    log_.push_back(std::move(record));
    return log_.back();
}

const Fault* DriverAdapter::FaultFor(const CallRecord& record) const {
    for (const Fault& fault : faults_.Armed())
        if (fault.kind == record.kind && fault.ordinal == record.ordinal) return &fault;
    return nullptr;
}

bool DriverAdapter::Finish(CallRecord& record, bool result, std::uint32_t error) {
    record.result = result;
    if (!result) lastError_ = error;
    record.error = result ? 0 : error;
    return result;
}

DriverAdapter::Entry* DriverAdapter::Find(Handle h, Kind kind) {
    auto it = handles_.find(h);
    if (it == handles_.end() || it->second.kind != kind) return nullptr;
    return &it->second;
}

Handle DriverAdapter::NewHandle(Entry entry) {
    Handle h = reinterpret_cast<Handle>(nextHandle_);
    nextHandle_ += 4;
    handles_.emplace(h, std::move(entry));
    return h;
}

// --- Files -------------------------------------------------------------------

Handle DriverAdapter::Open(const char* path, std::uint32_t access, std::uint32_t share, std::uint32_t disposition,
                           std::uint32_t flags) {
    CallRecord& record = Begin(CallKind::Open, nullptr);
    record.path = path != nullptr ? path : "";
    record.access = access;
    record.share = share;
    record.disposition = disposition;
    record.flags = flags;
    if (const Fault* fault = FaultFor(record)) {
        record.injected = true;
        Finish(record, false, fault->error);
        return platform::InvalidHandle();
    }

    // "\\.\LINK" or "\\.\LINK\NN".
    const std::string name = record.path;
    const std::size_t prefix = sizeof(kPrefix) - 1;
    if (name.compare(0, prefix, kPrefix) != 0 || name.size() == prefix) {
        Finish(record, false, platform::kErrorFileNotFound);
        return platform::InvalidHandle();
    }
    std::string link = name.substr(prefix);
    std::string pipe;
    if (const std::size_t slash = link.find('\\'); slash != std::string::npos) {
        pipe = link.substr(slash + 1);
        link.resize(slash);
    }
    ModuleModel* module = nullptr;
    for (Device& device : devices_)
        if (device.module && LinkNameForType(device.module->Config().type) == link) {
            module = device.module.get();
            break;
        }
    Entry entry;
    entry.module = module;
    if (pipe.empty()) {
        entry.kind = Kind::Device;
    } else if (module && pipe == "02") {
        entry.kind = Kind::OutPipe;
    } else if (module && ((pipe == "86" && module->InEndpoint() == 0x86) ||
                          (pipe == "81" && module->InEndpoint() == 0x81))) {
        entry.kind = Kind::InPipe;
        entry.overlapped = (flags & platform::kFlagOverlapped) != 0;
    } else {
        module = nullptr;
    }
    if (module == nullptr) {
        Finish(record, false, platform::kErrorFileNotFound);
        return platform::InvalidHandle();
    }
    if ((access & (platform::kGenericRead | platform::kGenericWrite)) == 0 || disposition != platform::kOpenExisting) {
        Finish(record, false, platform::kErrorInvalidParameter);
        return platform::InvalidHandle();
    }
    // Share mode 0: a file of the module is open once at a time.
    for (const auto& [h, other] : handles_)
        if (other.module == module && other.kind == entry.kind) {
            Finish(record, false, platform::kErrorSharingViolation);
            return platform::InvalidHandle();
        }
    Handle h = NewHandle(std::move(entry));
    record.handle = h;
    Finish(record, true);
    return h;
}

bool DriverAdapter::Control(Handle h, std::uint32_t code, const void* in, std::uint32_t inSize, void* out,
                            std::uint32_t outSize, std::uint32_t* returned) {
    CallRecord& record = Begin(CallKind::Control, h);
    record.code = code;
    record.size = outSize;
    if (in != nullptr && inSize > 0) {
        const auto* bytes = static_cast<const std::uint8_t*>(in);
        record.input.assign(bytes, bytes + inSize);
    }
    if (const Fault* fault = FaultFor(record)) {
        record.injected = true;
        return Finish(record, false, fault->error);
    }
    Entry* entry = Find(h, Kind::Device);
    if (entry == nullptr) return Finish(record, false, platform::kErrorInvalidHandle);

    if (code == kDescriptorCode) {
        if (out == nullptr || outSize < 18) return Finish(record, false, platform::kErrorInsufficientBuffer);
        const auto descriptor = entry->module->DeviceDescriptor();
        std::memcpy(out, descriptor.data(), descriptor.size());
        if (returned) *returned = 18;
        record.transferred = 18;
        return Finish(record, true);
    }
    if (code != kVendorRequestCode || in == nullptr || inSize < kRequestBlockSize || outSize < kRequestBlockSize ||
        out == nullptr)
        return Finish(record, false, platform::kErrorInvalidParameter);

    std::uint8_t block[kRequestBlockSize];
    std::memcpy(block, in, kRequestBlockSize);
    SetupPacket setup;
    setup.requestType = block[0];
    setup.request = block[1];
    setup.value = Le16(block + 2);
    setup.index = Le16(block + 4);
    setup.length = Le16(block + 6);
    auto answer = entry->module->Control(setup);
    if (!answer) return Finish(record, false, platform::kErrorGenFailure);  // the endpoint stalled
    std::memcpy(block + 8, answer->data(), 4);
    std::memcpy(out, block, kRequestBlockSize);
    if (returned) *returned = kRequestBlockSize;
    record.transferred = kRequestBlockSize;
    return Finish(record, true);
}

std::uint32_t DriverAdapter::Deliver(ModuleModel& module, std::uint8_t* buffer, std::uint32_t size, std::uint32_t cap,
                                     bool* hadData) {
    if (size == 0) {
        *hadData = true;
        return 0;
    }
    auto delivered = module.BulkIn(module.InEndpoint(), buffer, std::min(size, cap));
    *hadData = delivered.has_value();
    return delivered ? static_cast<std::uint32_t>(*delivered) : 0;
}

bool DriverAdapter::Read(Handle h, void* buffer, std::uint32_t size, std::uint32_t* transferred,
                         platform::AsyncRecord* async) {
    CallRecord& record = Begin(CallKind::Read, h);
    record.size = size;
    record.overlapped = async != nullptr;
    const Fault* fault = FaultFor(record);
    if (fault && fault->action == FaultAction::Fail) {
        record.injected = true;
        return Finish(record, false, fault->error);
    }
    Entry* entry = Find(h, Kind::InPipe);
    if (entry == nullptr || buffer == nullptr) return Finish(record, false, platform::kErrorInvalidHandle);
    const bool pend = fault && fault->action == FaultAction::StayPending;
    const std::uint32_t cap = (fault && fault->action == FaultAction::ShortRead) ? fault->bytes : size;
    record.injected = fault != nullptr;
    auto* bytes = static_cast<std::uint8_t*>(buffer);

    if (async != nullptr && entry->overlapped) {
        if (auto* event = Find(async->event, Kind::Event)) event->signalled = false;
        const bool ready = !pend && entry->module->PendingIn() > 0;
        if (ready && completion_ == Completion::Immediate) {
            bool hadData = false;
            const std::uint32_t n = Deliver(*entry->module, bytes, size, cap, &hadData);
            if (transferred) *transferred = n;
            async->internal = 0;
            async->internalHigh = n;
            record.transferred = n;
            Signal(async->event);
            return Finish(record, true);
        }
        pending_.push_back({h, bytes, std::min(size, cap), async, pend});
        return Finish(record, false, platform::kErrorIoPending);
    }

    // Synchronous: completes, or fails where a real read would block.
    if (pend) return Finish(record, false, platform::kErrorSemTimeout);
    bool hadData = false;
    const std::uint32_t n = Deliver(*entry->module, bytes, size, cap, &hadData);
    if (!hadData) return Finish(record, false, platform::kErrorSemTimeout);
    if (transferred) *transferred = n;
    record.transferred = n;
    if (async != nullptr) {
        async->internal = 0;
        async->internalHigh = n;
        Signal(async->event);
    }
    return Finish(record, true);
}

bool DriverAdapter::Write(Handle h, const void* buffer, std::uint32_t size, std::uint32_t* transferred,
                          platform::AsyncRecord* async) {
    CallRecord& record = Begin(CallKind::Write, h);
    record.size = size;
    record.overlapped = async != nullptr;
    if (buffer != nullptr && size > 0) {
        const auto* bytes = static_cast<const std::uint8_t*>(buffer);
        record.input.assign(bytes, bytes + size);
    }
    if (const Fault* fault = FaultFor(record)) {
        record.injected = true;
        return Finish(record, false, fault->error);
    }
    Entry* entry = Find(h, Kind::OutPipe);
    if (entry == nullptr || (buffer == nullptr && size > 0)) return Finish(record, false, platform::kErrorInvalidHandle);
    if (!entry->module->BulkOut(kOutEndpoint, static_cast<const std::uint8_t*>(buffer), size))
        return Finish(record, false, platform::kErrorGenFailure);
    if (transferred) *transferred = size;
    record.transferred = size;
    if (async != nullptr) Signal(async->event);
    return Finish(record, true);
}

// --- Events and waiting ----------------------------------------------------------

Handle DriverAdapter::NewEvent(bool manualReset, bool initiallySignalled) {
    CallRecord& record = Begin(CallKind::NewEvent, nullptr);
    if (const Fault* fault = FaultFor(record)) {
        record.injected = true;
        Finish(record, false, fault->error);
        return nullptr;
    }
    Entry entry;
    entry.kind = Kind::Event;
    entry.manualReset = manualReset;
    entry.signalled = initiallySignalled;
    Handle h = NewHandle(std::move(entry));
    record.handle = h;
    Finish(record, true);
    return h;
}

void DriverAdapter::Signal(Handle event) {
    if (Entry* entry = Find(event, Kind::Event)) entry->signalled = true;
}

std::uint32_t DriverAdapter::Wait(Handle h, std::uint32_t milliseconds) {
    CallRecord& record = Begin(CallKind::Wait, h);
    record.milliseconds = milliseconds;
    if (const Fault* fault = FaultFor(record)) {
        record.injected = true;
        Finish(record, false, fault->error);
        return platform::kWaitFailed;
    }
    Entry* event = Find(h, Kind::Event);
    if (event == nullptr) {
        Finish(record, false, platform::kErrorInvalidHandle);
        return platform::kWaitFailed;
    }
    auto complete = [&]() {
        if (!event->manualReset) event->signalled = false;
        Finish(record, true);
        return platform::kWaitObject0;
    };
    if (event->signalled) return complete();

    // A pending read on this event completes when its data is there.
    for (auto it = pending_.begin(); it != pending_.end(); ++it) {
        if (it->async == nullptr || it->async->event != h || it->never) continue;
        Entry* pipe = Find(it->pipe, Kind::InPipe);
        if (pipe == nullptr || pipe->module->PendingIn() == 0) continue;
        bool hadData = false;
        const std::uint32_t n = Deliver(*pipe->module, it->buffer, it->size, it->size, &hadData);
        it->async->internal = 0;
        it->async->internalHigh = n;
        record.transferred = n;
        pending_.erase(it);
        return complete();
    }
    if (milliseconds == kInfinite) {
        // Nothing can ever signal it: a real wait would hang.
        Finish(record, false, platform::kErrorInvalidParameter);
        return platform::kWaitFailed;
    }
    clockMs_ += milliseconds;
    record.result = true;
    return platform::kWaitTimeout;
}

void DriverAdapter::CancelReadsOf(Handle pipe) {
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (it->pipe == pipe) {
            if (it->async) it->async->internal = platform::kErrorOperationAborted;
            it = pending_.erase(it);
        } else {
            ++it;
        }
    }
}

bool DriverAdapter::Cancel(Handle h) {
    CallRecord& record = Begin(CallKind::Cancel, h);
    if (const Fault* fault = FaultFor(record)) {
        record.injected = true;
        return Finish(record, false, fault->error);
    }
    auto it = handles_.find(h);
    if (it == handles_.end() || (it->second.kind != Kind::InPipe && it->second.kind != Kind::OutPipe))
        return Finish(record, false, platform::kErrorInvalidHandle);
    CancelReadsOf(h);
    return Finish(record, true);
}

bool DriverAdapter::Close(Handle h) {
    CallRecord& record = Begin(CallKind::Close, h);
    auto it = handles_.find(h);
    if (it == handles_.end()) return Finish(record, false, platform::kErrorInvalidHandle);
    CancelReadsOf(h);
    handles_.erase(it);
    // An injected failure is reported, but the handle is gone all the same.
    if (const Fault* fault = FaultFor(record)) {
        record.injected = true;
        return Finish(record, false, fault->error);
    }
    return Finish(record, true);
}

void DriverAdapter::Pause(std::uint32_t milliseconds) {
    CallRecord& record = Begin(CallKind::Pause, nullptr);
    record.milliseconds = milliseconds;
    clockMs_ += milliseconds;
    Finish(record, true);
}

// --- The setup service ----------------------------------------------------------

Handle DriverAdapter::DeviceListOpen(std::uint32_t flags) {
    CallRecord& record = Begin(CallKind::DeviceListOpen, nullptr);
    record.flags = flags;
    if (const Fault* fault = FaultFor(record)) {
        record.injected = true;
        Finish(record, false, fault->error);
        return platform::InvalidHandle();
    }
    if (!deviceListAvailable_) {
        Finish(record, false, platform::kErrorInvalidParameter);
        return platform::InvalidHandle();
    }
    Entry entry;
    entry.kind = Kind::DeviceList;
    for (std::size_t i = 0; i < devices_.size(); ++i) entry.snapshot.push_back(i);
    Handle h = NewHandle(std::move(entry));
    record.handle = h;
    Finish(record, true);
    return h;
}

bool DriverAdapter::DeviceListEnum(Handle list, std::uint32_t index, platform::DeviceInfoRecord* info) {
    CallRecord& record = Begin(CallKind::DeviceListEnum, list);
    record.size = index;
    if (const Fault* fault = FaultFor(record)) {
        record.injected = true;
        return Finish(record, false, fault->error);
    }
    Entry* entry = Find(list, Kind::DeviceList);
    if (entry == nullptr) return Finish(record, false, platform::kErrorInvalidHandle);
    if (info == nullptr || info->size != sizeof(platform::DeviceInfoRecord))
        return Finish(record, false, platform::kErrorInvalidUserBuffer);
    if (index >= entry->snapshot.size()) return Finish(record, false, platform::kErrorNoMoreItems);
    info->devInst = static_cast<std::uint32_t>(entry->snapshot[index]);
    return Finish(record, true);
}

bool DriverAdapter::DeviceListProperty(Handle list, platform::DeviceInfoRecord* info, std::uint32_t property,
                                       std::uint8_t* buffer, std::uint32_t bufferSize, std::uint32_t* requiredSize) {
    CallRecord& record = Begin(CallKind::DeviceListProperty, list);
    record.size = bufferSize;
    if (const Fault* fault = FaultFor(record)) {
        record.injected = true;
        return Finish(record, false, fault->error);
    }
    Entry* entry = Find(list, Kind::DeviceList);
    if (entry == nullptr || info == nullptr || info->devInst >= devices_.size())
        return Finish(record, false, platform::kErrorInvalidHandle);
    if (property != platform::kPropertyHardwareId) return Finish(record, false, platform::kErrorInvalidData);
    const Device& device = devices_[info->devInst];
    const std::vector<std::string>& ids = device.module ? device.module->HardwareIds() : device.hardwareIds;
    if (ids.empty() && !device.raw) return Finish(record, false, platform::kErrorInvalidData);

    std::vector<std::uint8_t> multi = device.rawProperty;
    if (!device.raw) {
        for (const std::string& id : ids) {
            multi.insert(multi.end(), id.begin(), id.end());
            multi.push_back(0);
        }
        multi.push_back(0);
    }
    const auto total = static_cast<std::uint32_t>(multi.size());
    if (requiredSize) *requiredSize = total;
    if (buffer == nullptr || bufferSize < total) return Finish(record, false, platform::kErrorInsufficientBuffer);
    std::memcpy(buffer, multi.data(), total);
    if (requiredSize && device.raw) *requiredSize = device.rawReportedSize;
    record.transferred = total;
    return Finish(record, true);
}

bool DriverAdapter::DeviceListClose(Handle list) {
    CallRecord& record = Begin(CallKind::DeviceListClose, list);
    if (Find(list, Kind::DeviceList) == nullptr) return Finish(record, false, platform::kErrorInvalidHandle);
    handles_.erase(list);
    if (const Fault* fault = FaultFor(record)) {
        record.injected = true;
        return Finish(record, false, fault->error);
    }
    return Finish(record, true);
}

// --- Memory ---------------------------------------------------------------------------

void* DriverAdapter::Alloc(std::size_t size, bool zeroFill) {
    CallRecord& record = Begin(CallKind::Alloc, nullptr);
    record.size = static_cast<std::uint32_t>(size);
    if (FaultFor(record) != nullptr) {
        record.injected = true;
        Finish(record, false, platform::kErrorNotEnoughMemory);
        return nullptr;
    }
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) {
        Finish(record, false, platform::kErrorNotEnoughMemory);
        return nullptr;
    }
    if (zeroFill) std::memset(block, 0, size);
    allocations_[block] = size;
    record.handle = block;
    Finish(record, true);
    return block;
}

void DriverAdapter::Free(void* block) {
    CallRecord& record = Begin(CallKind::Free, block);
    if (block == nullptr) {
        Finish(record, true);
        return;
    }
    auto it = allocations_.find(block);
    if (it == allocations_.end()) {
        // Not ours, or freed already: refuse rather than corrupt the heap.
        Finish(record, false, platform::kErrorInvalidParameter);
        return;
    }
    // Work areas die poisoned so that a read after release shows.
    std::memset(block, 0xDD, it->second);
    std::free(block);
    allocations_.erase(it);
    Finish(record, true);
}

}  // namespace fpcard::emulator
