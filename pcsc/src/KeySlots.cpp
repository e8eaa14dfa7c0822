/*
 * Keeps keys in numbered slots, each with a flag that tells whether it was loaded, and overwrites
 * them with zeros on clearing.
 */
#include "pcsc/src/KeySlots.h"

namespace fpcard::pcsc {

void Wipe(void* bytes, std::size_t size) {
    volatile unsigned char* p = static_cast<volatile unsigned char*>(bytes);
    for (std::size_t i = 0; i < size; ++i) p[i] = 0;
}

void KeySlots::Load(std::size_t slot, const std::uint8_t* key) {
    if (slot >= kKeySlots) return;
    for (std::size_t i = 0; i < kKeyLength; ++i) keys_[slot][i] = key[i];
    loaded_[slot] = true;
}

const Key* KeySlots::Get(std::size_t slot) const {
    // The flag decides, not the bytes: an unused slot holds zeros, which would otherwise pass for
    // a key.
    if (slot >= kKeySlots || !loaded_[slot]) return nullptr;
    return &keys_[slot];
}

void KeySlots::Clear() {
    Wipe(keys_.data(), sizeof keys_);
    loaded_.fill(false);
}

}  // namespace fpcard::pcsc
