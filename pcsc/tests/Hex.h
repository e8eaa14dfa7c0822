#pragma once

// Bytes written as hexadecimal pairs, spaces allowed between them: "FF CA 00 00".

#include <cstdint>
#include <string>
#include <vector>

namespace fpcard::pcsc::testing {

inline std::vector<std::uint8_t> Hex(const std::string& text) {
    std::vector<std::uint8_t> bytes;
    std::string digits;
    for (char c : text)
        if (c != ' ') digits += c;
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
    return bytes;
}

}  // namespace fpcard::pcsc::testing
