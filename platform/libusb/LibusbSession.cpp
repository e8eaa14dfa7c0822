#include "platform/libusb/LibusbSession.h"

#include "platform/libusb/LibusbErrors.h"
#include "platform/libusb/LibusbTransport.h"

#include <libusb.h>

#include <algorithm>

namespace fpcard::platform::libusb {
namespace {

constexpr unsigned kEveryEndpoint = 0x100;
constexpr std::uint32_t kSettleRoundMs = 50;

std::size_t PieceFor(std::size_t total) { return total > kLargestSingleTransfer ? kPieceSize : total; }

}  // namespace

// An asynchronous read in flight: one libusb transfer, resubmitted for the
// next piece while a read larger than one transfer goes on.
struct LibusbSession::Pending {
    LibusbSession* session = nullptr;
    libusb_transfer* transfer = nullptr;
    std::uint8_t endpoint = 0;
    std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t transferred = 0;
    bool cancelling = false;
    UsbCompletion completion;
};

LibusbSession::LibusbSession(LibusbTransport& transport, libusb_device_handle* handle, std::uint8_t interfaceNumber)
    : transport_(transport), handle_(handle), interface_(interfaceNumber) {}

LibusbSession::~LibusbSession() {
    CancelAndSettle(kEveryEndpoint);
    // With automatic detaching, releasing gives the interface back to the
    // kernel driver that had it.
    libusb_release_interface(handle_, interface_);
    libusb_close(handle_);
}

UsbError LibusbSession::Control(const UsbSetup& setup, std::uint8_t* data, std::uint32_t timeoutMs,
                                std::size_t* transferred) {
    if (transferred != nullptr) *transferred = 0;
    const int r = libusb_control_transfer(handle_, setup.requestType, setup.request, setup.value, setup.index, data,
                                          setup.length, timeoutMs);
    if (r < 0) return ErrorOf(r);
    if (transferred != nullptr) *transferred = static_cast<std::size_t>(r);
    return UsbError::Ok;
}

UsbError LibusbSession::Bulk(std::uint8_t endpoint, std::uint8_t* data, std::size_t size, std::uint32_t timeoutMs,
                             std::size_t* transferred) {
    const std::size_t piece = PieceFor(size);
    std::size_t done = 0;
    UsbError result = UsbError::Ok;
    while (done < size) {
        const std::size_t want = std::min(piece, size - done);
        int moved = 0;
        const int r = libusb_bulk_transfer(handle_, endpoint, data + done, static_cast<int>(want), &moved, timeoutMs);
        done += static_cast<std::size_t>(std::max(moved, 0));
        if (r < 0) {
            result = ErrorOf(r);
            break;
        }
        // A short packet ends a read; a write moves every byte or fails.
        if (static_cast<std::size_t>(moved) < want) break;
    }
    if (transferred != nullptr) *transferred = done;
    return result;
}

UsbError LibusbSession::BulkOut(std::uint8_t endpoint, const std::uint8_t* data, std::size_t size,
                                std::uint32_t timeoutMs, std::size_t* transferred) {
    if ((endpoint & LIBUSB_ENDPOINT_IN) != 0 || (data == nullptr && size > 0)) return UsbError::InvalidParam;
    // libusb takes a non-const buffer for both directions; an OUT transfer
    // only reads it.
    return Bulk(endpoint, const_cast<std::uint8_t*>(data), size, timeoutMs, transferred);
}

UsbError LibusbSession::BulkIn(std::uint8_t endpoint, std::uint8_t* data, std::size_t size, std::uint32_t timeoutMs,
                               std::size_t* transferred) {
    if ((endpoint & LIBUSB_ENDPOINT_IN) == 0 || data == nullptr || size == 0) return UsbError::InvalidParam;
    return Bulk(endpoint, data, size, timeoutMs, transferred);
}

UsbError LibusbSession::SubmitBulkIn(std::uint8_t endpoint, std::uint8_t* data, std::size_t size,
                                     UsbCompletion completion) {
    if ((endpoint & LIBUSB_ENDPOINT_IN) == 0 || data == nullptr || size == 0 || !completion)
        return UsbError::InvalidParam;
    libusb_transfer* transfer = libusb_alloc_transfer(0);
    if (transfer == nullptr) return UsbError::NoMem;
    auto* pending = new Pending;
    pending->session = this;
    pending->transfer = transfer;
    pending->endpoint = endpoint;
    pending->data = data;
    pending->size = size;
    pending->completion = std::move(completion);
    libusb_fill_bulk_transfer(transfer, handle_, endpoint, data, static_cast<int>(PieceFor(size)), &OnTransfer,
                              pending, 0);
    std::lock_guard<std::mutex> lock(mutex_);
    const int r = libusb_submit_transfer(transfer);
    if (r < 0) {
        libusb_free_transfer(transfer);
        delete pending;
        return ErrorOf(r);
    }
    pending_.insert(pending);
    return UsbError::Ok;
}

void LibusbSession::OnTransfer(libusb_transfer* transfer) {
    auto* pending = static_cast<Pending*>(transfer->user_data);
    LibusbSession& session = *pending->session;
    const std::size_t moved = static_cast<std::size_t>(std::max(transfer->actual_length, 0));
    pending->transferred += moved;
    UsbError status = StatusOf(transfer->status);
    {
        std::lock_guard<std::mutex> lock(session.mutex_);
        const bool full = status == UsbError::Ok && moved == static_cast<std::size_t>(transfer->length);
        if (full && pending->transferred < pending->size && !pending->cancelling) {
            const std::size_t next = std::min(kPieceSize, pending->size - pending->transferred);
            transfer->buffer = pending->data + pending->transferred;
            transfer->length = static_cast<int>(next);
            const int r = libusb_submit_transfer(transfer);
            if (r == 0) return;
            status = ErrorOf(r);
        }
    }
    session.Finish(pending, status);
}

void LibusbSession::Finish(Pending* pending, UsbError status) {
    // The completion runs first: whoever waits for the settling may free
    // the buffer and the record the completion writes to.
    pending->completion(status, pending->transferred);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        pending_.erase(pending);
        libusb_free_transfer(pending->transfer);
    }
    delete pending;
}

void LibusbSession::CancelAndSettle(unsigned endpoint) {
    auto matches = [endpoint](const Pending* p) { return endpoint == kEveryEndpoint || p->endpoint == endpoint; };
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (Pending* p : pending_) {
            if (!matches(p) || p->cancelling) continue;
            p->cancelling = true;
            // NOT_FOUND: it has completed and its callback is on its way.
            libusb_cancel_transfer(p->transfer);
        }
    }
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            if (std::none_of(pending_.begin(), pending_.end(), matches)) return;
        }
        // The callbacks run where events are handled: here, or on a thread
        // that handles them now, which wakes this one when it is done.
        transport_.HandleEventsOnce(kSettleRoundMs);
    }
}

UsbError LibusbSession::CancelTransfers(std::uint8_t endpoint) {
    CancelAndSettle(endpoint);
    return UsbError::Ok;
}

UsbError LibusbSession::ClearHalt(std::uint8_t endpoint) { return ErrorOf(libusb_clear_halt(handle_, endpoint)); }

}  // namespace fpcard::platform::libusb
