/*
 * Turns a DeviceLayout into USB descriptor bytes, with 16-bit values low byte first. The bus
 * hex-encodes the device and configuration descriptors for sysfs, and the emulated device answers
 * GET_DESCRIPTOR with the same bytes, so both views agree.
 */
#include "usbfs/UsbDescriptors.h"

namespace fpcard::usbfs {
namespace {

void Put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

}  // namespace

std::vector<std::uint8_t> DeviceDescriptor(const DeviceLayout& layout) {
    std::vector<std::uint8_t> d{18, 1};
    Put16(d, 0x0200);  // USB 2.0
    d.push_back(layout.deviceClass);
    d.push_back(0);
    d.push_back(0);
    d.push_back(64);  // control endpoint packet size
    Put16(d, layout.vendor);
    Put16(d, layout.product);
    Put16(d, layout.release);
    d.push_back(0);  // no strings
    d.push_back(0);
    d.push_back(0);
    d.push_back(1);  // one configuration
    return d;
}

std::vector<std::uint8_t> ConfigurationDescriptor(const DeviceLayout& layout) {
    // The body is built first because the header carries the total length. One interface with two
    // endpoints gives 9 + 2 * 7 = 23 bytes, so the total is 32, stored as 0x20 0x00.
    std::vector<std::uint8_t> body;
    for (const InterfaceLayout& i : layout.interfaces) {
        body.insert(body.end(), {9, 4, i.number, 0, static_cast<std::uint8_t>(i.endpoints.size()), i.interfaceClass,
                                 0, 0, 0});
        for (std::uint8_t address : i.endpoints) {
            body.insert(body.end(), {7, 5, address, 0x02});  // bulk
            Put16(body, layout.maxPacket);
            body.push_back(0);
        }
    }
    std::vector<std::uint8_t> c{9, 2};
    Put16(c, static_cast<std::uint16_t>(9 + body.size()));
    c.push_back(static_cast<std::uint8_t>(layout.interfaces.size()));
    c.push_back(1);     // configuration value
    c.push_back(0);     // no string
    c.push_back(0x80);  // bus powered
    c.push_back(50);    // 100 mA
    c.insert(c.end(), body.begin(), body.end());
    return c;
}

std::string Hex(const std::vector<std::uint8_t>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (std::uint8_t b : bytes) {
        // High nibble first: the byte 0x0A becomes "0a", so each byte takes exactly two
        // characters.
        s.push_back(digits[b >> 4]);
        s.push_back(digits[b & 15]);
    }
    return s;
}

}  // namespace fpcard::usbfs
