#pragma once

// The USB driver's own types: the driver class, its handle objects, the
// module session its files share, and its events.

#include <fpcard/backend/UsbDriver.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace fpcard::platform::usb {

// Control transfers have no time-out at the seam; a module that never
// answers one must not hang its caller for ever.
constexpr std::uint32_t kControlTimeoutMs = 5000;
// OVERLAPPED's status while the transfer is under way (STATUS_PENDING).
constexpr std::uintptr_t kStatusPending = 0x103;

// An event: a flag under a mutex. Waiting threads do not sleep on it: they
// handle the transport's events, which is where completions set it.
class EventState {
public:
    EventState(bool manualReset, bool signalled) : manualReset_(manualReset), signalled_(signalled) {}
    void Set();
    void Reset();
    // Whether the event is signalled; an auto-reset event clears with it.
    bool Consume();
    // The flag the transport's event handling watches.
    const std::atomic<bool>& Flag() const { return signalled_; }

private:
    const bool manualReset_;
    std::atomic<bool> signalled_;
    std::mutex mutex_;
};

// The open USB session of one module, shared by its control device and
// pipe files and closed with the last of them.
struct ModuleSession {
    UsbDeviceInfo device;  // as listed when opened; its interfaces under the driver's lock
    std::string link;      // the link its first file was opened under
    std::uint8_t interfaceNumber = 0;
    std::unique_ptr<UsbSession> usb;
    std::set<std::uint8_t> openFiles;  // 0 for the control device, else the pipe's endpoint (driver's lock)

    const UsbInterface* Interface() const;
    bool HasEndpoint(std::uint8_t address) const;
};

// What a handle stands for.
struct Object {
    enum class Kind { File, Event, DeviceList };
    Kind kind = Kind::File;
    // Files: the session, the endpoint (0 for the control device) and
    // whether the IN pipe was opened for overlapped reads.
    std::shared_ptr<ModuleSession> session;
    std::uint8_t endpoint = 0;
    bool overlapped = false;
    // An asynchronous read ended in a stall: clear it before the next one
    // (shared with the completion, which may run after the handle is gone).
    std::shared_ptr<std::atomic<bool>> stalled = std::make_shared<std::atomic<bool>>(false);
    // Events.
    std::shared_ptr<EventState> event;
    // Device lists: the snapshot taken when the list was opened.
    std::vector<UsbDeviceInfo> devices;

    bool IsPipe() const { return kind == Kind::File && endpoint != 0; }
    bool IsInPipe() const { return IsPipe() && (endpoint & 0x80) != 0; }
    bool IsOutPipe() const { return IsPipe() && (endpoint & 0x80) == 0; }
    bool IsControlDevice() const { return kind == Kind::File && endpoint == 0; }
};

// The device and interface a link name opens: of the devices whose
// hardware IDs select the link, the last one listed (as discovery decides).
struct LinkTarget {
    const UsbDeviceInfo* device = nullptr;
    std::uint8_t interfaceNumber = 0;
};
LinkTarget FindLinkTarget(const std::vector<UsbDeviceInfo>& devices, const std::string& link);

// The thread's last error, shared by every USB driver of the process.
void SetLastError(std::uint32_t error);
std::uint32_t GetLastError();

class UsbDriver final : public Driver {
public:
    explicit UsbDriver(UsbTransport& transport) : transport_(transport) {}
    ~UsbDriver() override;

    Handle Open(const char* path, std::uint32_t access, std::uint32_t share, std::uint32_t disposition,
                std::uint32_t flags) override;
    bool Control(Handle h, std::uint32_t code, const void* in, std::uint32_t inSize, void* out,
                 std::uint32_t outSize, std::uint32_t* returned) override;
    bool Read(Handle h, void* buffer, std::uint32_t size, std::uint32_t* transferred, AsyncRecord* async) override;
    bool Write(Handle h, const void* buffer, std::uint32_t size, std::uint32_t* transferred,
               AsyncRecord* async) override;
    Handle NewEvent(bool manualReset, bool initiallySignalled) override;
    std::uint32_t Wait(Handle h, std::uint32_t milliseconds) override;
    bool Cancel(Handle h) override;
    bool Close(Handle h) override;
    std::uint32_t LastError() override { return GetLastError(); }
    void Pause(std::uint32_t milliseconds) override { transport_.Pause(milliseconds); }
    Handle DeviceListOpen(std::uint32_t flags) override;
    bool DeviceListEnum(Handle list, std::uint32_t index, DeviceInfoRecord* record) override;
    bool DeviceListProperty(Handle list, DeviceInfoRecord* record, std::uint32_t property, std::uint8_t* buffer,
                            std::uint32_t bufferSize, std::uint32_t* requiredSize) override;
    bool DeviceListClose(Handle list) override;
    void* Alloc(std::size_t size, bool zeroFill) override;
    void Free(void* block) override;

private:
    std::shared_ptr<Object> Find(Handle h);
    Handle Insert(std::shared_ptr<Object> object);
    Handle InsertLocked(std::shared_ptr<Object> object);  // the driver's lock held
    std::shared_ptr<Object> Remove(Handle h);
    // The target of a file of `link`: while a file of the link is open,
    // the module it reached (if still listed), else `last`, the last
    // module listed for the link (the driver's lock held). The sessions
    // looked at go to `seen`, so that none closes under the lock.
    LinkTarget TargetInUse(const std::vector<UsbDeviceInfo>& devices, const std::string& link,
                           const LinkTarget& last, std::vector<std::shared_ptr<ModuleSession>>* seen) const;
    // The module's session for a file of `target` (the driver's lock held).
    std::shared_ptr<ModuleSession> SessionFor(const LinkTarget& target, const std::string& link, UsbError* error);
    bool ReadOverlapped(Object& pipe, std::uint8_t* buffer, std::uint32_t size, std::uint32_t* transferred,
                        AsyncRecord* async);
    bool ReadBlocking(Object& pipe, std::uint8_t* buffer, std::uint32_t size, std::uint32_t* transferred,
                      AsyncRecord* async);
    // The end of a blocking transfer: a stall cleared, the count and the
    // async record (when given) filled, the error mapped.
    bool EndBlocking(Object& pipe, UsbError error, std::size_t moved, std::uint32_t* transferred,
                     AsyncRecord* async);
    // Signals the event of an async record, when it names one of ours.
    void Complete(AsyncRecord* async, std::uint32_t status, std::size_t count);

    UsbTransport& transport_;
    std::mutex mutex_;  // guards objects_, sessions_, nextHandle_ and the sessions' openFiles
    std::map<Handle, std::shared_ptr<Object>> objects_;
    std::map<std::uint64_t, std::weak_ptr<ModuleSession>> sessions_;
    std::uintptr_t nextHandle_ = 0x1000;
};

// Fails a seam call: sets the thread's last error and gives false.
inline bool Fail(std::uint32_t error) {
    SetLastError(error);
    return false;
}

}  // namespace fpcard::platform::usb
