// Reads and writes on the pipe files, and cancelling reads. Blocking reads
// and writes are blocking transfers; an overlapped read is an asynchronous
// transfer whose completion fills the async record and signals its event.

#include "platform/usb/UsbDriver.h"

namespace fpcard::platform::usb {
namespace {

// Ok becomes 0, so a finished record reads zero on success and otherwise holds the same code that
// goes to the thread's last error.
std::uint32_t StatusOf(UsbError error) { return error == UsbError::Ok ? 0 : SeamErrorOf(error); }

void Fill(AsyncRecord* async, std::uint32_t status, std::size_t count) {
    async->internal = status;
    async->internalHigh = count;
}

}  // namespace

// A null record is accepted, so blocking callers can pass theirs on unchecked. The status and
// count are written before the event is set, so a thread woken by it finds the record filled. A
// handle that is unknown or not an event is skipped silently.
void UsbDriver::Complete(AsyncRecord* async, std::uint32_t status, std::size_t count) {
    if (async == nullptr) return;
    Fill(async, status, count);
    if (std::shared_ptr<Object> event = Find(async->event); event && event->kind == Object::Kind::Event)
        event->event->Set();
}

bool UsbDriver::Read(Handle h, void* buffer, std::uint32_t size, std::uint32_t* transferred, AsyncRecord* async) {
    std::shared_ptr<Object> pipe = Find(h);
    if (!pipe || !pipe->IsInPipe() || buffer == nullptr) return Fail(kErrorInvalidHandle);
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    // The completion of an overlapped read only notes a stall, so the halt is cleared here before
    // the next transfer. The exchange lets just one caller act on each noted stall.
    if (pipe->stalled->exchange(false)) pipe->session->usb->ClearHalt(pipe->endpoint);
    if (size == 0) {
        // Nothing to wait for: a zero-length packet the module never sends.
        if (transferred) *transferred = 0;
        Complete(async, 0, 0);
        return true;
    }
    // Both conditions count: a record passed on a file opened without kFlagOverlapped still gets a
    // blocking read, and EndBlocking fills the record.
    if (async != nullptr && pipe->overlapped) return ReadOverlapped(*pipe, bytes, size, transferred, async);
    return ReadBlocking(*pipe, bytes, size, transferred, async);
}

bool UsbDriver::ReadBlocking(Object& pipe, std::uint8_t* buffer, std::uint32_t size, std::uint32_t* transferred,
                             AsyncRecord* async) {
    std::size_t moved = 0;
    const UsbError error = pipe.session->usb->BulkIn(pipe.endpoint, buffer, size, 0, &moved);
    return EndBlocking(pipe, error, moved, transferred, async);
}

// The completion writes through the raw buffer and record pointers, so both must stay valid until
// the read completes or Cancel or Close has settled it.
bool UsbDriver::ReadOverlapped(Object& pipe, std::uint8_t* buffer, std::uint32_t size, std::uint32_t* transferred,
                               AsyncRecord* async) {
    std::shared_ptr<Object> eventObject = Find(async->event);
    if (!eventObject || eventObject->kind != Object::Kind::Event) return Fail(kErrorInvalidHandle);
    std::shared_ptr<EventState> event = eventObject->event;
    // Reset and marked pending before submission, because the completion may run before
    // SubmitBulkIn returns; doing this later would wipe out its signal and status.
    event->Reset();
    Fill(async, kStatusPending, 0);

    // What the completion found, for a transfer that completes before the
    // submission returns.
    struct Outcome {
        std::atomic<bool> done{false};
        UsbError status = UsbError::Ok;
        std::size_t count = 0;
    };
    // Shared with the completion, which may run after this call has returned and its locals are
    // gone.
    auto outcome = std::make_shared<Outcome>();
    std::shared_ptr<std::atomic<bool>> stalled = pipe.stalled;
    const UsbError error = pipe.session->usb->SubmitBulkIn(
        pipe.endpoint, buffer, size, [async, event, outcome, stalled](UsbError status, std::size_t count) {
            if (status == UsbError::Pipe) stalled->store(true);
            Fill(async, StatusOf(status), count);
            outcome->status = status;
            outcome->count = count;
            // Stored after status and count, so a submitter that sees done as true reads finished
            // values.
            outcome->done.store(true);
            event->Set();
        });
    if (error != UsbError::Ok) {
        Fill(async, StatusOf(error), 0);
        return Fail(SeamErrorOf(error));
    }
    // A read completed during submission with 10 bytes returns true and sets *transferred to 10;
    // one still under way returns false with kErrorIoPending and leaves *transferred alone.
    if (!outcome->done.load()) return Fail(kErrorIoPending);
    if (outcome->status != UsbError::Ok) return Fail(SeamErrorOf(outcome->status));
    if (transferred) *transferred = static_cast<std::uint32_t>(outcome->count);
    return true;
}

bool UsbDriver::Write(Handle h, const void* buffer, std::uint32_t size, std::uint32_t* transferred,
                      AsyncRecord* async) {
    std::shared_ptr<Object> pipe = Find(h);
    // A null buffer is allowed when size is 0, whereas Read refuses null at any size.
    if (!pipe || !pipe->IsOutPipe() || (buffer == nullptr && size > 0)) return Fail(kErrorInvalidHandle);
    std::size_t moved = 0;
    const UsbError error =
        pipe->session->usb->BulkOut(pipe->endpoint, static_cast<const std::uint8_t*>(buffer), size, 0, &moved);
    return EndBlocking(*pipe, error, moved, transferred, async);
}

bool UsbDriver::EndBlocking(Object& pipe, UsbError error, std::size_t moved, std::uint32_t* transferred,
                            AsyncRecord* async) {
    // The transfer ended in this thread, so its stall is cleared at once without going through the
    // stalled flag.
    if (error == UsbError::Pipe) pipe.session->usb->ClearHalt(pipe.endpoint);
    if (error != UsbError::Ok) {
        if (async) Fill(async, StatusOf(error), moved);
        return Fail(SeamErrorOf(error));
    }
    if (transferred) *transferred = static_cast<std::uint32_t>(moved);
    Complete(async, 0, moved);
    return true;
}

bool UsbDriver::Cancel(Handle h) {
    std::shared_ptr<Object> pipe = Find(h);
    if (!pipe || !pipe->IsPipe()) return Fail(kErrorInvalidHandle);
    if (pipe->IsInPipe()) {
        // Returns when every cancelled read has completed (status 995).
        pipe->session->usb->CancelTransfers(pipe->endpoint);
        // Checked after the cancel, since a read settling during it may still note a stall.
        if (pipe->stalled->exchange(false)) pipe->session->usb->ClearHalt(pipe->endpoint);
    }
    return true;
}

}  // namespace fpcard::platform::usb
