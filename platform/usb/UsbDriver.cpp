// The USB driver: construction, the handle table, the thread's last error
// and memory.

#include "platform/usb/UsbDriver.h"

#include <cstdlib>

namespace fpcard::platform {

// The driver keeps a reference to the transport, so the transport must outlive it.
std::unique_ptr<Driver> MakeUsbDriver(UsbTransport& transport) {
    return std::make_unique<usb::UsbDriver>(transport);
}

namespace usb {
namespace {
thread_local std::uint32_t lastError = 0;
}

void SetLastError(std::uint32_t error) { lastError = error; }
std::uint32_t GetLastError() { return lastError; }

UsbDriver::~UsbDriver() {
    // Handles left open: their sessions close (and settle) here.
    std::map<Handle, std::shared_ptr<Object>> objects;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Dropping the last file of a session closes it, which may wait for transfers to settle.
        // The swap moves that to the end of the destructor body, after the lock is released.
        objects.swap(objects_);
    }
}

// The returned reference keeps the object alive for the caller even if another thread closes the
// handle meanwhile.
std::shared_ptr<Object> UsbDriver::Find(Handle h) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = objects_.find(h);
    return it == objects_.end() ? nullptr : it->second;
}

Handle UsbDriver::Insert(std::shared_ptr<Object> object) {
    std::lock_guard<std::mutex> lock(mutex_);
    return InsertLocked(std::move(object));
}

Handle UsbDriver::InsertLocked(std::shared_ptr<Object> object) {
    Handle h = reinterpret_cast<Handle>(nextHandle_);
    // Handles run 0x1000, 0x1004, 0x1008; closing one does not move the counter back, so a stale
    // handle is not found.
    nextHandle_ += 4;
    objects_.emplace(h, std::move(object));
    return h;
}

std::shared_ptr<Object> UsbDriver::Remove(Handle h) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = objects_.find(h);
    if (it == objects_.end()) return nullptr;
    std::shared_ptr<Object> object = std::move(it->second);
    objects_.erase(it);
    // Done under the same lock as the removal, so the endpoint can be opened again as soon as its
    // handle is gone.
    if (object->kind == Object::Kind::File) object->session->openFiles.erase(object->endpoint);
    return object;
}

void* UsbDriver::Alloc(std::size_t size, bool zeroFill) {
    void* block = HeapBlock(size, zeroFill);
    if (block == nullptr) SetLastError(kErrorNotEnoughMemory);
    return block;
}

void UsbDriver::Free(void* block) { std::free(block); }

}  // namespace usb
}  // namespace fpcard::platform
