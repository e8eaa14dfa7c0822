// Module::ReadMemory, WriteMemory and Download: the sensor's non-volatile
// memory and the image download, with their ranges checked first.

#include <fpcard/CUSB.h>
#include <fpcard/Module.h>

#include "application/Failure.h"

#include <limits>

namespace fpcard {
namespace {

using application::BeginCall;
using application::Fault;

constexpr std::size_t kAddressSpace = 0x10000;

Status CheckRange(std::uint16_t address, std::size_t count, const std::string& what) {
    if (count == 0) return Fault(Reason::InvalidArgument, what + ": nothing to transfer, the byte count is 0");
    if (count >= kAddressSpace)
        return Fault(Reason::OutOfRange, what + ": at most 65535 bytes move in one transfer, not " + std::to_string(count));
    if (address + count > kAddressSpace)
        return Fault(Reason::OutOfRange, what + ": the range " + std::to_string(address) + "+" + std::to_string(count) +
                                             " runs past the end of the 16-bit address space");
    return {};
}

}  // namespace

Result<std::vector<std::uint8_t>> Module::ReadMemory(std::uint16_t address, std::size_t count, bool alternate) {
    const std::string what = "cannot read the sensor memory";
    if (!device_) return Fault(Reason::NoModule, what + ": no module is open");
    if (Status range = CheckRange(address, count, what); !range) return range.error();
    std::vector<std::uint8_t> memory(count, 0);
    const auto length = static_cast<unsigned short>(count);
    BeginCall();
    const bool read = alternate ? device_->LoadSensorEEPROM_02C(address, length, memory.data())
                                : device_->LoadSensorEEPROM(address, length, memory.data());
    if (!read) return application::ModuleFailure(*device_, what, Reason::ModuleRefused, "the module refused the request");
    if (device_->bytesReturned < count)
        return Fault(Reason::TransportError, what + ": the module delivered " + std::to_string(device_->bytesReturned) +
                                                 " of " + std::to_string(count) + " bytes");
    return memory;
}

Status Module::WriteMemory(std::uint16_t address, const std::vector<std::uint8_t>& bytes, bool alternate) {
    const std::string what = "cannot write the sensor memory";
    if (!device_) return Fault(Reason::NoModule, what + ": no module is open");
    if (Status range = CheckRange(address, bytes.size(), what); !range) return range;
    std::vector<std::uint8_t> copy = bytes;  // the library takes a mutable buffer
    const auto length = static_cast<unsigned short>(copy.size());
    BeginCall();
    const bool written = alternate ? device_->SaveSensorEEPROM_02C(copy.data(), address, length)
                                   : device_->SaveSensorEEPROM(copy.data(), address, length);
    if (!written) return application::ModuleFailure(*device_, what, Reason::ModuleRefused, "the module refused the request");
    return {};
}

Status Module::Download(const std::vector<std::uint8_t>& image) {
    const std::string what = "cannot download the image";
    if (!device_) return Fault(Reason::NoModule, what + ": no module is open");
    if (image.empty()) return Fault(Reason::InvalidArgument, what + ": it is empty");
    if (image.size() > std::numeric_limits<unsigned int>::max())
        return Fault(Reason::OutOfRange, what + ": it is larger than 4 GiB");
    std::vector<std::uint8_t> copy = image;
    BeginCall();
    if (!device_->DownLoadImage(copy.data(), static_cast<unsigned int>(copy.size())))
        return application::ModuleFailure(*device_, what, Reason::ModuleRefused, "the module refused the download");
    return {};
}

}  // namespace fpcard
