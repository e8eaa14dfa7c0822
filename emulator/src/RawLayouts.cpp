#include "RawLayouts.h"

#include <algorithm>
#include <cstring>

namespace fpcard::emulator::raw {
namespace {

constexpr std::size_t kGpifHalf = kGpifFrameSize / 2;
constexpr std::size_t kGpifLine = 444;
constexpr std::size_t kGpifPixelsEnd = 439;  // line offset of column 0
constexpr std::uint8_t kGapMark[8] = {0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0xB6, 0xB6};
constexpr std::uint8_t kImageMark[8] = {0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0xAB, 0xAB};
constexpr std::size_t kMarkLength = sizeof kGapMark;

std::uint8_t Inverted(std::uint8_t v) { return static_cast<std::uint8_t>(255 - v); }

// Noise that never forms a line marker (no 0xFF bytes): a fixed noise
// table, copied from a point the generator picks. Its length is prime, so
// it lines up with no line pitch.
void FillNoise(std::uint8_t* at, std::size_t size, SensorNoise& noise) {
    static const std::vector<std::uint8_t> table = [] {
        std::vector<std::uint8_t> bytes(65521);
        SensorNoise source(0x7AB1E);
        for (auto& b : bytes) b = static_cast<std::uint8_t>(source.Byte() % 0xFF);
        return bytes;
    }();
    std::size_t from = noise.Next() % table.size();
    while (size > 0) {
        const std::size_t n = std::min(size, table.size() - from);
        std::memcpy(at, table.data() + from, n);
        at += n;
        size -= n;
        from = 0;
    }
}

}  // namespace

Bytes GpifFrame(const Bytes& sensorImage, SensorNoise& noise) {
    Bytes frame(kGpifFrameSize);
    FillNoise(frame.data(), frame.size(), noise);
    for (std::size_t r = 0; r < kSensorHeight; ++r) {
        std::uint8_t* line = frame.data() + kGpifHalf + kGpifLine * (r + 1);
        for (std::size_t c = 0; c < kSensorWidth; ++c)
            line[kGpifPixelsEnd - c] = Inverted(sensorImage[r * kSensorWidth + c]);
    }
    return frame;
}

void MirrorRows(Bytes& image, std::size_t length) {
    for (std::size_t at = 0; length > 0 && at + length <= image.size(); at += length)
        std::reverse(image.begin() + static_cast<std::ptrdiff_t>(at),
                     image.begin() + static_cast<std::ptrdiff_t>(at + length));
}

void ReverseInvert(Bytes& image) {
    const std::size_t n = image.size();
    for (std::size_t k = 0; k < n / 2; ++k) {
        const std::uint8_t front = image[k];
        image[k] = Inverted(image[n - 1 - k]);
        image[n - 1 - k] = Inverted(front);
    }
}

Bytes MirroredInvertedLines(const Bytes& image, std::size_t length) {
    Bytes lines = image;
    MirrorRows(lines, length);
    for (std::uint8_t& v : lines) v = Inverted(v);
    return lines;
}

Bytes NibbleLines(const Bytes& image, std::size_t length, SensorNoise& noise) {
    Bytes lines(2 * image.size());
    for (std::size_t at = 0; length > 0 && at + length <= image.size(); at += length) {
        std::uint8_t* line = lines.data() + 2 * at;
        for (std::size_t k = 0; k < length; ++k) {
            const std::uint8_t v = Inverted(image[at + length - 1 - k]);
            line[2 * k] = static_cast<std::uint8_t>(v & 0x0F);
            line[2 * k + 1] = static_cast<std::uint8_t>((v >> 4) | (noise.Byte() << 4));
        }
    }
    return lines;
}

Bytes LargeFrame(const Bytes& image, std::size_t width, std::size_t lines, LargeFrameLayout layout,
                 SensorNoise& noise) {
    Bytes frame(kLargeFrameSize);
    FillNoise(frame.data(), frame.size(), noise);
    const bool leftover = layout == LargeFrameLayout::ForFirstRead || layout == LargeFrameLayout::TooLate;
    std::size_t first = 1;
    if (layout == LargeFrameLayout::ForFirstRead) first = 525;  // where the skip past the leftover lands
    if (layout == LargeFrameLayout::TooLate || layout == LargeFrameLayout::TooLateRepeated) first = kLateImageLine;

    const std::size_t lineBytes = std::min(kLargeFrameLine, kMarkLength + 2 * width);
    for (std::size_t line = 0; line * kLargeFrameLine + kMarkLength <= frame.size(); ++line) {
        std::uint8_t* at = frame.data() + line * kLargeFrameLine;
        const std::size_t room = frame.size() - line * kLargeFrameLine;
        const bool imageLine = line >= first && line - first < lines && room >= lineBytes;
        if (imageLine) {
            std::memcpy(at, kImageMark, kMarkLength);
            const std::size_t n = line - first;  // bottom row first
            const std::uint8_t* row = image.data() + (lines - 1 - n) * width;
            for (std::size_t k = 0; 8 + 2 * k + 1 < lineBytes; ++k) at[8 + 2 * k] = Inverted(row[k]);
        } else {
            std::memcpy(at, line == 1 && leftover ? kImageMark : kGapMark, kMarkLength);
        }
    }
    return frame;
}

}  // namespace fpcard::emulator::raw
