// The setup service's device list: a snapshot of the transport's
// enumeration, with the hardware-ID and location properties.

#include "platform/usb/UsbDriver.h"

#include <cstring>

namespace fpcard::platform::usb {
namespace {

// The property's bytes, or false when the device has none.
bool PropertyOf(const UsbDeviceInfo& device, std::uint32_t property, std::vector<std::uint8_t>* bytes) {
    if (property == kPropertyHardwareId) {
        const std::vector<std::string> ids = UsbHardwareIds(device);
        if (ids.empty()) return false;
        for (const std::string& id : ids) {
            bytes->insert(bytes->end(), id.begin(), id.end());
            bytes->push_back(0);
        }
        bytes->push_back(0);
        return true;
    }
    if (property == kPropertyLocation) {
        if (device.location.empty()) return false;
        bytes->assign(device.location.begin(), device.location.end());
        bytes->push_back(0);
        return true;
    }
    return false;
}

}  // namespace

Handle UsbDriver::DeviceListOpen(std::uint32_t) {
    auto object = std::make_shared<Object>();
    object->kind = Object::Kind::DeviceList;
    if (const UsbError error = transport_.Enumerate(&object->devices); error != UsbError::Ok) {
        SetLastError(SeamErrorOf(error));
        return InvalidHandle();
    }
    return Insert(std::move(object));
}

bool UsbDriver::DeviceListEnum(Handle list, std::uint32_t index, DeviceInfoRecord* record) {
    std::shared_ptr<Object> object = Find(list);
    if (!object || object->kind != Object::Kind::DeviceList) return Fail(kErrorInvalidHandle);
    if (record == nullptr || record->size != sizeof(DeviceInfoRecord)) return Fail(kErrorInvalidUserBuffer);
    if (index >= object->devices.size()) return Fail(kErrorNoMoreItems);
    record->devInst = index;
    return true;
}

bool UsbDriver::DeviceListProperty(Handle list, DeviceInfoRecord* record, std::uint32_t property,
                                   std::uint8_t* buffer, std::uint32_t bufferSize, std::uint32_t* requiredSize) {
    std::shared_ptr<Object> object = Find(list);
    if (!object || object->kind != Object::Kind::DeviceList || record == nullptr ||
        record->devInst >= object->devices.size())
        return Fail(kErrorInvalidHandle);
    std::vector<std::uint8_t> bytes;
    if (!PropertyOf(object->devices[record->devInst], property, &bytes)) return Fail(kErrorInvalidData);
    const auto total = static_cast<std::uint32_t>(bytes.size());
    if (requiredSize) *requiredSize = total;
    if (buffer == nullptr || bufferSize < total) return Fail(kErrorInsufficientBuffer);
    std::memcpy(buffer, bytes.data(), total);
    return true;
}

bool UsbDriver::DeviceListClose(Handle list) {
    std::shared_ptr<Object> object = Find(list);
    if (!object || object->kind != Object::Kind::DeviceList) return Fail(kErrorInvalidHandle);
    Remove(list);
    return true;
}

}  // namespace fpcard::platform::usb
