// The control device's two I/O controls: the vendor request (a control
// transfer with a 4-byte data stage) and the device descriptor.

#include "platform/usb/UsbDriver.h"

#include <cstring>

namespace fpcard::platform::usb {
namespace {

constexpr std::uint8_t kDirectionIn = 0x80;
constexpr std::uint16_t kAnswerSize = 4;

std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

}  // namespace

bool UsbDriver::Control(Handle h, std::uint32_t code, const void* in, std::uint32_t inSize, void* out,
                        std::uint32_t outSize, std::uint32_t* returned) {
    std::shared_ptr<Object> device = Find(h);
    if (!device || !device->IsControlDevice()) return Fail(kErrorInvalidHandle);

    if (code == kControlDeviceDescriptor) {
        if (out == nullptr || outSize < kDeviceDescriptorSize) return Fail(kErrorInsufficientBuffer);
        std::memcpy(out, device->session->device.descriptor.data(), kDeviceDescriptorSize);
        if (returned) *returned = kDeviceDescriptorSize;
        return true;
    }
    if (code != kControlVendorRequest || in == nullptr || inSize < kRequestBlockSize || out == nullptr ||
        outSize < kRequestBlockSize)
        return Fail(kErrorInvalidParameter);

    std::uint8_t block[kRequestBlockSize];
    std::memcpy(block, in, kRequestBlockSize);
    UsbSetup setup;
    setup.requestType = block[0];
    setup.request = block[1];
    setup.value = Le16(block + 2);
    setup.index = Le16(block + 4);
    setup.length = kAnswerSize;
    // A device-to-host request sends nothing of the block's data; its
    // answer replaces it, zeros where the module sent fewer bytes.
    std::uint8_t* data = block + 8;
    if ((setup.requestType & kDirectionIn) != 0) std::memset(data, 0, kAnswerSize);
    std::size_t moved = 0;
    const UsbError error = device->session->usb->Control(setup, data, kControlTimeoutMs, &moved);
    if (error != UsbError::Ok) return Fail(SeamErrorOf(error));
    std::memcpy(out, block, kRequestBlockSize);
    if (returned) *returned = kRequestBlockSize;
    return true;
}

}  // namespace fpcard::platform::usb
