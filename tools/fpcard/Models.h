#pragma once

// What the tool says about a module type code: its family, whether its
// reader takes card commands, and readable lines for the card-reader
// status codes.

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>

namespace fpcard::tool {

// The type code is one of `codes`.
inline bool OneOf(std::uint8_t type, std::initializer_list<int> codes) {
    return std::find(codes.begin(), codes.end(), type) != codes.end();
}

// "second generation (GPIF sensor), card reader", or "unknown type".
std::string ModelFamily(std::uint8_t type);
bool IsSecondGeneration(std::uint8_t type);
bool HasGpifSensor(std::uint8_t type);
bool HasLargeFrameSensor(std::uint8_t type);
bool HasCardCommands(std::uint8_t type);   // memory, value and 14443-A commands
bool HasReaderControl(std::uint8_t type);  // field, serial number, version

// The reason behind a card-reader status other than 1 and 0.
std::string GateRefusal(unsigned char status, std::uint8_t type, std::uint8_t level);

}  // namespace fpcard::tool
