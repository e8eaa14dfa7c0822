#pragma once

// Hex strings in and out: parsing what the user typed (bytes, keys, key
// files) and printing bytes as a hex string or a hex dump.

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace fpcard::tool {

using Bytes = std::vector<std::uint8_t>;
using CardKey = std::array<std::uint8_t, 6>;

// Hex digits, optionally separated by spaces, ':' or '-', and optionally
// prefixed with "0x". `what` names the value in the error message.
Bytes ParseHex(const std::string& text, const std::string& what);
// Exactly `count` bytes of hex.
Bytes ParseHexOfSize(const std::string& text, const std::string& what, std::size_t count);
CardKey ParseKey(const std::string& text, const std::string& what);
// One key per line; blank lines and lines starting with '#' are skipped.
std::vector<CardKey> ParseKeyFile(const std::string& content, const std::string& fileName);

// "A0 A1 A2" (spaced) or "A0A1A2".
std::string HexString(const std::uint8_t* data, std::size_t size, bool spaced = true);
inline std::string HexString(const Bytes& bytes, bool spaced = true) {
    return HexString(bytes.data(), bytes.size(), spaced);
}

// Sixteen bytes a line: address, hex, printable characters.
void WriteHexDump(std::FILE* out, const std::uint8_t* data, std::size_t size, std::uint32_t firstAddress);

}  // namespace fpcard::tool
