// The device setup service: the list of present devices and their
// registry properties.

#include "platform/win32/Win32Driver.h"
#include "platform/win32/Win32Types.h"

#include <setupapi.h>

#include <cstring>

namespace fpcard::platform {
namespace {

// The seam's record has one layout everywhere; the service wants its own
// SP_DEVINFO_DATA, sized for this build, so the fields are carried across.
bool UsableRecord(const DeviceInfoRecord* record) {
    if (record != nullptr && record->size == sizeof(DeviceInfoRecord)) return true;
    SetLastError(ERROR_INVALID_USER_BUFFER);
    return false;
}

SP_DEVINFO_DATA ToServiceRecord(const DeviceInfoRecord& record) {
    SP_DEVINFO_DATA data{};
    data.cbSize = sizeof data;
    static_assert(sizeof data.ClassGuid == sizeof record.classGuid);
    std::memcpy(&data.ClassGuid, record.classGuid, sizeof record.classGuid);
    data.DevInst = record.devInst;
    data.Reserved = record.reserved;
    return data;
}

void FromServiceRecord(const SP_DEVINFO_DATA& data, DeviceInfoRecord& record) {
    std::memcpy(record.classGuid, &data.ClassGuid, sizeof record.classGuid);
    record.devInst = data.DevInst;
    record.reserved = data.Reserved;
}

}  // namespace

Handle Win32Driver::DeviceListOpen(std::uint32_t flags) {
    return SetupDiGetClassDevsA(nullptr, nullptr, nullptr, flags);
}

bool Win32Driver::DeviceListEnum(Handle list, std::uint32_t index, DeviceInfoRecord* record) {
    if (!UsableRecord(record)) return false;
    SP_DEVINFO_DATA data{};
    data.cbSize = sizeof data;
    if (!SetupDiEnumDeviceInfo(list, index, &data)) return false;
    FromServiceRecord(data, *record);
    return true;
}

bool Win32Driver::DeviceListProperty(Handle list, DeviceInfoRecord* record, std::uint32_t property,
                                     std::uint8_t* buffer, std::uint32_t bufferSize, std::uint32_t* requiredSize) {
    if (!UsableRecord(record)) return false;
    SP_DEVINFO_DATA data = ToServiceRecord(*record);
    // The service writes the size only when it knows one; the caller's
    // value stays as it was otherwise.
    DWORD size = requiredSize != nullptr ? *requiredSize : 0;
    const BOOL done = SetupDiGetDeviceRegistryPropertyA(list, &data, property, nullptr, buffer, bufferSize,
                                                        requiredSize != nullptr ? &size : nullptr);
    if (requiredSize != nullptr) *requiredSize = size;
    return done != FALSE;
}

bool Win32Driver::DeviceListClose(Handle list) { return SetupDiDestroyDeviceInfoList(list) != FALSE; }

}  // namespace fpcard::platform
