#include "cardreader/Frame.h"

#include <cstring>

namespace fpcard::detail {

namespace {
// The most bytes the length byte can count: the frame then fills 260 bytes.
constexpr std::size_t kMostCounted = 255;
}  // namespace

unsigned char CheckByte(const unsigned char* bytes, std::size_t count) {
    unsigned char check = 0;
    for (std::size_t i = 0; i < count; ++i) check ^= bytes[i];
    return check;
}

ReaderFrame::ReaderFrame(unsigned char protocol, unsigned char command) {
    block_[0] = kFrameStart;
    block_[1] = protocol;
    block_[3] = command;
    counted_ = 1;
}

ReaderFrame& ReaderFrame::Add(unsigned char byte) { return Add(&byte, 1); }

ReaderFrame& ReaderFrame::Add(const unsigned char* bytes, std::size_t count) {
    // Callers never build more than a frame holds; clip rather than overrun.
    if (count > kMostCounted - counted_) count = kMostCounted - counted_;
    std::memcpy(block_ + 3 + counted_, bytes, count);
    counted_ += count;
    return *this;
}

unsigned char* ReaderFrame::Block() {
    block_[2] = static_cast<unsigned char>(counted_);
    block_[3 + counted_] = CheckByte(block_ + 3, counted_);
    block_[4 + counted_] = kFrameEnd;
    return block_;
}

}  // namespace fpcard::detail
