#pragma once

// What the fuzz targets share. Each target drives the public API through
// the emulator; the input decides what the module says and which platform
// call fails. After every input the target checks what must hold whatever
// the module sent: results in range, lengths inside their buffers, the
// handle fields null, and nothing open or allocated in the emulator. A
// broken check aborts, which the fuzzer reports with the input.

#include <fpcard/CUSB.h>
#include <fpcard/emulator/Emulator.h>

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#define FUZZ_CHECK(condition)                                                                         \
    do {                                                                                               \
        if (!(condition)) {                                                                            \
            std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__); \
            std::abort();                                                                              \
        }                                                                                              \
    } while (0)

namespace fpcard::fuzz {

// The type codes the emulator has models for: every link, overlapped and
// blocking, first and second generation.
inline constexpr std::uint8_t kModelTypes[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 14, 18,
                                               19, 20, 21, 22, 23, 24, 25, 26, 27, 30, 31};

inline std::uint8_t PickModelType(FuzzedDataProvider& input) {
    return kModelTypes[input.ConsumeIntegralInRange<std::size_t>(0, sizeof kModelTypes - 1)];
}

// Arms up to `most` faults: a call kind and ordinal, and whether the call
// fails (with an error of the input's choice), a read comes short or a read
// never completes. Then picks how overlapped reads complete.
void ArmFaults(FuzzedDataProvider& input, emulator::Emulator& emu, int most = 2);

// A buffer of exactly `size` bytes on the heap (at least one), so that
// AddressSanitizer sees a byte written past it.
inline std::unique_ptr<unsigned char[]> ExactBuffer(std::size_t size, unsigned char fill = 0xEE) {
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[size == 0 ? 1 : size]);
    std::memset(buffer.get(), fill, size == 0 ? 1 : size);
    return buffer;
}

// A result of the operations that answer with a status byte: 1, 0 or a
// gate's refusal.
inline bool StatusInRange(unsigned char result) {
    return result <= 1 || result == ERR_NOT_INITIALIZED || result == ERR_UNSUPPORTED_DEVICE ||
           result == ERR_PROTOCOL_LEVEL;
}

// The handle fields null and nothing open or allocated in the emulator.
void CheckLeftNothingOpen(const CUSB& device, const emulator::Emulator& emu);

}  // namespace fpcard::fuzz
