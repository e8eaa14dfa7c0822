// Events and waiting. An event is a flag under a mutex; a wait that finds
// it clear handles the transport's events (where the completions of
// overlapped reads run) until the flag is set or the time is up.

#include "platform/usb/UsbDriver.h"

namespace fpcard::platform::usb {

void EventState::Set() {
    std::lock_guard<std::mutex> lock(mutex_);
    signalled_.store(true);
}

void EventState::Reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    signalled_.store(false);
}

bool EventState::Consume() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!signalled_.load()) return false;
    if (!manualReset_) signalled_.store(false);
    return true;
}

Handle UsbDriver::NewEvent(bool manualReset, bool initiallySignalled) {
    auto object = std::make_shared<Object>();
    object->kind = Object::Kind::Event;
    object->event = std::make_shared<EventState>(manualReset, initiallySignalled);
    return Insert(std::move(object));
}

std::uint32_t UsbDriver::Wait(Handle h, std::uint32_t milliseconds) {
    std::shared_ptr<Object> object = Find(h);
    if (!object || object->kind != Object::Kind::Event) {
        SetLastError(kErrorInvalidHandle);
        return kWaitFailed;
    }
    EventState& event = *object->event;
    for (;;) {
        if (event.Consume()) return kWaitObject0;
        const UsbError error = transport_.HandleEvents(milliseconds, event.Flag());
        if (error == UsbError::Timeout) return event.Consume() ? kWaitObject0 : kWaitTimeout;
        if (error != UsbError::Ok) {
            SetLastError(SeamErrorOf(error));
            return kWaitFailed;
        }
        // Set: consume it, unless another waiter of an auto-reset event
        // was first, in which case the wait goes on.
    }
}

}  // namespace fpcard::platform::usb
