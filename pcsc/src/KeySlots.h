#pragma once

// The driver's volatile key slots: keys loaded by a client (load key),
// kept in memory only while the reader is open, wiped when replaced or
// when the reader closes, never written anywhere.

#include "pcsc/src/Command.h"

#include <fpcard/Card.h>

#include <array>
#include <cstddef>

namespace fpcard::pcsc {

// Overwrites the bytes in a way the compiler keeps.
void Wipe(void* bytes, std::size_t size);

class KeySlots {
public:
    KeySlots() = default;
    ~KeySlots() { Clear(); }
    KeySlots(const KeySlots&) = delete;
    KeySlots& operator=(const KeySlots&) = delete;

    void Load(std::size_t slot, const std::uint8_t* key);
    // The key of a slot, or null when none was loaded.
    const Key* Get(std::size_t slot) const;
    void Clear();

private:
    std::array<Key, kKeySlots> keys_{};
    std::array<bool, kKeySlots> loaded_{};
};

}  // namespace fpcard::pcsc
