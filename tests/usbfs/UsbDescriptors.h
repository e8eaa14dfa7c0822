#pragma once

// The USB descriptors of an emulated device as the kernel lists them in
// sysfs ("descriptors": the device descriptor, then the configuration with
// its interfaces and endpoints).

#include <cstdint>
#include <string>
#include <vector>

namespace fpcard::usbfs {

struct InterfaceLayout {
    std::uint8_t number = 0;
    std::uint8_t interfaceClass = 0xFF;
    std::vector<std::uint8_t> endpoints;  // addresses; all bulk
};

struct DeviceLayout {
    std::uint16_t vendor = 0;
    std::uint16_t product = 0;
    std::uint16_t release = 0x0100;
    std::uint8_t deviceClass = 0xFF;  // 0: the interfaces say (a composite device)
    std::uint16_t maxPacket = 512;    // of every bulk endpoint
    std::uint8_t configuration = 1;   // active at plug-in; 0: unconfigured
    std::vector<InterfaceLayout> interfaces;
};

std::vector<std::uint8_t> DeviceDescriptor(const DeviceLayout& layout);
std::vector<std::uint8_t> ConfigurationDescriptor(const DeviceLayout& layout);
// Lower-case hex of the bytes, no separators.
std::string Hex(const std::vector<std::uint8_t>& bytes);

}  // namespace fpcard::usbfs
