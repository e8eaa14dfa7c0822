/*
 * Converts 16- and 32-bit values to and from raw bytes with shifts, so the result doesn't depend
 * on the host's byte order or on pointer alignment.
 */
#pragma once

// Little-endian fields, the byte order of everything the module sends and
// receives.

#include <array>
#include <cstdint>

namespace fpcard::emulator {

inline std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

inline std::uint32_t Le32(const std::uint8_t* p) {
    // Each byte is widened before its shift: left as a promoted int, a p[3] of 0x80 or more would
    // reach the sign bit at shift 24.
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

inline void PutLe32(std::uint8_t* p, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

inline std::array<std::uint8_t, 4> Le32Bytes(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

}  // namespace fpcard::emulator
