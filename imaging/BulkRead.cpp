#include "imaging/BulkRead.h"

#include "device/AnnouncedTransfer.h"
#include "platform/Platform.h"

namespace fpcard::detail {

bool TimedRead(CUSB& device, platform::ScopedEvent& event, unsigned char* target, std::uint32_t size) {
    // A pending read is cancelled before the device closes and the event
    // goes last; with nothing pending the event is closed first.
    auto fail = [&](bool cancel) {
        if (cancel) platform::Cancel(device.readPipe);
        if (!cancel) event.Reset();
        device.USBOff();
        event.Reset();
        return false;
    };
    if (event.Get() == nullptr) return fail(false);

    platform::AsyncRecord async{};
    async.event = event.Get();
    if (platform::Read(device.readPipe, target, size, &device.bytesReturned, &async)) return true;
    if (platform::LastError() != platform::kErrorIoPending) return fail(false);
    if (platform::Wait(event.Get(), kReadWaitMs) == platform::kWaitObject0) return true;
    // Timed out, or the wait itself failed: the read must not outlive us.
    return fail(true);
}

bool ReadOnce(CUSB& device, unsigned char* target, std::uint32_t size, bool timed) {
    if (timed) {
        platform::ScopedEvent event;
        return TimedRead(device, event, target, size);
    }
    if (BlockingRead(device, target, size)) return true;
    device.USBOff();
    return false;
}

}  // namespace fpcard::detail
