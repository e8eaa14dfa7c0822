/*
 * Looks up the rights behind a 3-bit access condition and converts the conditions of four block
 * groups to and from three packed bytes. Each condition bit is stored twice, once inverted.
 * Encoding writes both copies and decoding accepts the bytes only if they agree, so a single
 * flipped bit is always noticed.
 */
#include "MifareAccess.h"

namespace fpcard::emulator {

namespace {

constexpr Who N = Who::Never;
constexpr Who A = Who::KeyA;
constexpr Who B = Who::KeyB;
constexpr Who AB = Who::Either;

// Indexed by C1C2C3 read as a 3-bit number (C1 the high bit).
constexpr DataRights kDataRights[8] = {
    {AB, AB, AB, AB},  // 000 transport configuration
    {AB, N, N, AB},    // 001 value block, decrement only
    {AB, N, N, N},     // 010 read only
    {B, B, N, N},      // 011
    {AB, B, N, N},     // 100
    {B, N, N, N},      // 101
    {AB, B, B, AB},    // 110 value block
    {N, N, N, N},      // 111 locked
};

// Indexed like kDataRights, but the same number means other rights: 000 admits either key there
// and at most key A here.
constexpr TrailerRights kTrailerRights[8] = {
    {A, A, N, A, A},   // 000
    {A, A, A, A, A},   // 001 transport configuration
    {N, A, N, A, N},   // 010
    {B, AB, B, N, B},  // 011
    {B, AB, N, N, B},  // 100
    {N, AB, B, N, N},  // 101
    {N, AB, N, N, N},  // 110
    {N, AB, N, N, N},  // 111
};

// Gathers one condition bit of all four groups, group 0 lowest: conditions 0, 0, 0, 1 give 8 for
// bit 0.
std::uint8_t Nibble(const AccessConditions& conditions, int bit) {
    std::uint8_t nibble = 0;
    for (int group = 0; group < 4; ++group)
        if ((conditions[group] >> bit) & 1) nibble |= static_cast<std::uint8_t>(1 << group);
    return nibble;
}

}  // namespace

// The mask keeps the index inside the table.
DataRights DataRightsFor(std::uint8_t condition) { return kDataRights[condition & 7]; }
TrailerRights TrailerRightsFor(std::uint8_t condition) { return kTrailerRights[condition & 7]; }

// Conditions 0, 0, 0, 1 give c1 = 0, c2 = 0, c3 = 8 and so the bytes FF 07 80.
std::array<std::uint8_t, 3> EncodeAccessBytes(const AccessConditions& conditions) {
    const std::uint8_t c1 = Nibble(conditions, 2);
    const std::uint8_t c2 = Nibble(conditions, 1);
    const std::uint8_t c3 = Nibble(conditions, 0);
    return {static_cast<std::uint8_t>(((~c2 & 0xF) << 4) | (~c1 & 0xF)),
            static_cast<std::uint8_t>((c1 << 4) | (~c3 & 0xF)), static_cast<std::uint8_t>((c3 << 4) | c2)};
}

std::optional<AccessConditions> DecodeAccessBytes(const std::uint8_t* bytes) {
    const std::uint8_t c1 = bytes[1] >> 4;
    const std::uint8_t c2 = bytes[2] & 0xF;
    const std::uint8_t c3 = bytes[2] >> 4;
    // The complement is computed as int, so it needs the mask before it can equal a nibble.
    const bool consistent = (bytes[0] & 0xF) == (~c1 & 0xF) && (bytes[0] >> 4) == (~c2 & 0xF) &&
                            (bytes[1] & 0xF) == (~c3 & 0xF);
    if (!consistent) return std::nullopt;
    AccessConditions conditions{};
    for (int group = 0; group < 4; ++group)
        conditions[group] = static_cast<std::uint8_t>((((c1 >> group) & 1) << 2) | (((c2 >> group) & 1) << 1) |
                                                      ((c3 >> group) & 1));
    return conditions;
}

}  // namespace fpcard::emulator
