#include "device/Catalogue.h"

#include <cstdio>
#include <cstring>

namespace fpcard::detail {
namespace {

constexpr DeviceLink kQuintrel{"QUINTREL", false, false};
constexpr DeviceLink kYarnolt{"YARNOLT", false, false};
constexpr DeviceLink kCorvin{"CORVIN", false, false};
constexpr DeviceLink kJeskor{"JESKOR", false, false};
constexpr DeviceLink kSuram{"SURAM", false, false};
constexpr DeviceLink kHolbirn{"HOLBIRN", false, false};
constexpr DeviceLink kWendark{"WENDARK", false, false};
constexpr DeviceLink kTrivol{"TRIVOL", false, false};
constexpr DeviceLink kNestarvo{"NESTARVO", false, false};
constexpr DeviceLink kGormidal{"GORMIDAL", false, false};
constexpr DeviceLink kZandoveki{"ZANDOVEKI", true, false};
constexpr DeviceLink kKastrim{"KASTRIM", true, true};
constexpr DeviceLink kLumbera{"LUMBERA", true, true};
constexpr DeviceLink kViskado{"VISKADO", true, true};
constexpr DeviceLink kNavik{"NAVIK", true, true};
constexpr DeviceLink kPelorn{"PELORN", true, true};
constexpr DeviceLink kBerunska{"BERUNSKA", true, true};
constexpr DeviceLink kTolmarde{"TOLMARDE", true, true};

// Indexed by type code 0..31; null where the code has no link.
constexpr const DeviceLink* kLinkByType[32] = {
    nullptr,    &kQuintrel, &kQuintrel, &kQuintrel, &kYarnolt,  &kCorvin,   &kJeskor,   &kSuram,
    &kHolbirn,  &kWendark,  &kTrivol,   &kNestarvo, &kGormidal, nullptr,    &kZandoveki, nullptr,
    nullptr,    nullptr,    &kKastrim,  &kLumbera,  &kViskado,  &kZandoveki, &kNavik,    &kNavik,
    &kKastrim,  &kLumbera,  &kViskado,  &kPelorn,   nullptr,    nullptr,    &kBerunska, &kTolmarde,
};

constexpr const DeviceLink* kAllLinks[] = {
    &kQuintrel, &kYarnolt, &kCorvin,  &kJeskor,   &kSuram,   &kHolbirn, &kWendark, &kTrivol,  &kNestarvo,
    &kGormidal, &kZandoveki, &kKastrim, &kLumbera, &kViskado, &kNavik,  &kPelorn,  &kBerunska, &kTolmarde,
};

constexpr HardwareIdRow kHardwareIds[] = {
    {"USB\\VID_7D3E&PID_4E10", "CORVIN"},      {"USB\\VID_7D3E&PID_4E11", "JESKOR"},
    {"USB\\VID_7D3E&PID_4E12", "YARNOLT"},     {"USB\\VID_5B27&PID_0C4D", "QUINTREL"},
    {"USB\\VID_7D3E&PID_4E13&MI_01", "QUINTREL"}, {"USB\\VID_7D3E&PID_4E14", "SURAM"},
    {"USB\\VID_7D3E&PID_4E15", "HOLBIRN"},     {"USB\\VID_7D3E&PID_4E16", "WENDARK"},
    {"USB\\VID_7D3E&PID_4E17", "TRIVOL"},      {"USB\\VID_7D3E&PID_4E18", "NESTARVO"},
    {"USB\\VID_7D3E&PID_4E19", "GORMIDAL"},    {"USB\\VID_7D3E&PID_4E1A", "ZANDOVEKI"},
    {"USB\\VID_7D3E&PID_4E1B", "KASTRIM"},     {"USB\\VID_7D3E&PID_4E1C", "LUMBERA"},
    {"USB\\VID_7D3E&PID_4E1D", "VISKADO"},     {"USB\\VID_7D3E&PID_4E1E", "NAVIK"},
    {"USB\\VID_7D3E&PID_4E1F", "PELORN"},      {"USB\\VID_7D3E&PID_4E20", "BERUNSKA"},
    {"USB\\VID_7D3E&PID_4E21", "TOLMARDE"},
};

constexpr char kPathPrefix[] = "\\\\.\\";

// Whether `path` is "\\.\" followed by exactly `name`.
bool PathNamesLink(const char* path, const char* name) {
    const std::size_t prefix = sizeof(kPathPrefix) - 1;
    return std::strncmp(path, kPathPrefix, prefix) == 0 && std::strcmp(path + prefix, name) == 0;
}

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoringCase(const char* a, std::size_t aLength, const char* b) {
    std::size_t bLength = std::strlen(b);
    if (aLength != bLength) return false;
    for (std::size_t i = 0; i < aLength; ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    return true;
}

template <typename Test>
bool AnyLinkPath(const char* devicePath, Test test) {
    for (const DeviceLink* link : kAllLinks)
        if (test(*link) && PathNamesLink(devicePath, link->name)) return true;
    return false;
}

}  // namespace

const DeviceLink* LinkForType(int type) {
    if (type < 0 || type > 31) return nullptr;
    return kLinkByType[type];
}

bool IsSecondGenerationPath(const char* devicePath) {
    return AnyLinkPath(devicePath, [](const DeviceLink& l) { return l.secondGeneration; });
}

bool IsOverlappedCapablePath(const char* devicePath) {
    return AnyLinkPath(devicePath, [](const DeviceLink& l) { return l.overlappedCapable; });
}

const HardwareIdRow* HardwareIdTable(std::size_t* rowCount) {
    *rowCount = sizeof(kHardwareIds) / sizeof(kHardwareIds[0]);
    return kHardwareIds;
}

const char* LinkForHardwareId(const char* id, std::size_t length) {
    for (const HardwareIdRow& row : kHardwareIds)
        if (EqualsIgnoringCase(id, length, row.hardwareId)) return row.linkName;
    return nullptr;
}

void FormatDevicePath(char* path, std::size_t capacity, const char* linkName) {
    std::snprintf(path, capacity, "%s%s", kPathPrefix, linkName);
}

}  // namespace fpcard::detail
