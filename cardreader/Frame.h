#pragma once

// The reader frame: STX, protocol byte, length byte, command byte,
// parameter bytes, check byte, ETX, at the start of a zero-filled 512-byte
// block. Every card command is built with this one builder.

#include <fpcard/Constants.h>

#include <cstddef>

namespace fpcard::detail {

constexpr unsigned char kFrameStart = 0x02;
constexpr unsigned char kFrameEnd = 0x03;
constexpr unsigned char kSecondGenerationProtocol = 0x16;
constexpr unsigned char kFirstGenerationProtocol = 0x00;
// Bytes of a frame that are not counted by its length byte: STX, protocol,
// length, check byte, ETX.
constexpr unsigned int kFrameOverhead = 5;

// XOR of `count` bytes, starting from 0.
unsigned char CheckByte(const unsigned char* bytes, std::size_t count);

class ReaderFrame {
public:
    ReaderFrame(unsigned char protocol, unsigned char command);

    ReaderFrame& Add(unsigned char byte);
    ReaderFrame& Add(const unsigned char* bytes, std::size_t count);

    unsigned char Protocol() const { return block_[1]; }
    // The 512-byte block with length byte, check byte and ETX in place.
    unsigned char* Block();
    // L + 5: what the transport announces with request 0xCC.
    unsigned short Length() const { return static_cast<unsigned short>(counted_ + kFrameOverhead); }

private:
    unsigned char block_[READER_BLOCK_SIZE] = {};
    std::size_t counted_ = 0;  // command byte and parameters
};

// The block address of a block inside a sector: sector x 4 + block, in one byte.
inline unsigned char BlockAddress(unsigned char sector, unsigned char block) {
    return static_cast<unsigned char>(sector * 4 + block);
}

}  // namespace fpcard::detail
