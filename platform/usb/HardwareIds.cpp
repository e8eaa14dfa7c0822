// The hardware IDs a USB device is known by, in the form of the Windows
// setup service, made from its device descriptor and interfaces.

#include <fpcard/backend/UsbTransport.h>

#include <cstdio>

namespace fpcard::platform {
namespace {

constexpr std::uint8_t kClassPerInterface = 0x00;
constexpr std::uint8_t kClassMiscellaneous = 0xEF;  // composite with interface associations

std::string Hex4(const char* tag, std::uint16_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%s%04X", tag, static_cast<unsigned>(value));
    return text;
}

std::string Hex2(const char* tag, std::uint8_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%s%02X", tag, static_cast<unsigned>(value));
    return text;
}

bool IsComposite(const UsbDeviceInfo& device) {
    const std::uint8_t deviceClass = device.descriptor[4];
    return (deviceClass == kClassPerInterface || deviceClass == kClassMiscellaneous) && device.interfaces.size() > 1;
}

}  // namespace

std::vector<std::string> SynthesizedHardwareIds(const UsbDeviceInfo& device) {
    const std::string base = "USB\\" + Hex4("VID_", device.VendorId()) + Hex4("&PID_", device.ProductId());
    std::vector<std::string> ids{base + Hex4("&REV_", device.DeviceRelease()), base};
    if (IsComposite(device))
        for (const UsbInterface& interface : device.interfaces) ids.push_back(base + Hex2("&MI_", interface.number));
    return ids;
}

std::vector<std::string> UsbHardwareIds(const UsbDeviceInfo& device) {
    return device.hardwareIds.empty() ? SynthesizedHardwareIds(device) : device.hardwareIds;
}

}  // namespace fpcard::platform
