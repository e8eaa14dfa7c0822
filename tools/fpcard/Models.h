#pragma once

// What the tool says about a module type code: its family, whether its
// reader takes card commands, and readable lines for the card-reader
// status codes.

#include <cstdint>
#include <string>

namespace fpcard::tool {

// "second generation (GPIF sensor), card reader", or "unknown type".
std::string ModelFamily(std::uint8_t type);
bool IsSecondGeneration(std::uint8_t type);
bool HasCardCommands(std::uint8_t type);   // memory, value and 14443-A commands
bool HasReaderControl(std::uint8_t type);  // field, serial number, version

// The reason behind a card-reader status other than 1 and 0.
std::string GateRefusal(unsigned char status, std::uint8_t type, std::uint8_t level);

}  // namespace fpcard::tool
