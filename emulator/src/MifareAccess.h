#pragma once

// The access rules of MIFARE Classic sectors: who may do what to a data
// block or to the trailer under each access condition C1C2C3.

#include <fpcard/emulator/Card.h>

#include <cstdint>

namespace fpcard::emulator {

enum class Who : std::uint8_t { Never, KeyA, KeyB, Either };

inline bool Allows(Who who, KeyType used) {
    return who == Who::Either || (who == Who::KeyA && used == KeyType::A) || (who == Who::KeyB && used == KeyType::B);
}

struct DataRights {
    Who read, write, increment, decrement;
};

struct TrailerRights {
    Who writeKeyA, readAccess, writeAccess, readKeyB, writeKeyB;
};

DataRights DataRightsFor(std::uint8_t condition);
TrailerRights TrailerRightsFor(std::uint8_t condition);

// Byte offsets inside a trailer.
constexpr std::size_t kKeyAOffset = 0;
constexpr std::size_t kAccessOffset = 6;
constexpr std::size_t kUserByteOffset = 9;
constexpr std::size_t kKeyBOffset = 10;
constexpr std::size_t kKeySize = 6;

}  // namespace fpcard::emulator
