/*
 * Computes expected image bytes with simple scalar code for the imaging tests to compare against.
 * The row and column lists feed Select, which picks pixels from a 356-wide sensor image to form
 * the full, small and mini images, while ReferenceScale resamples a picture by bilinear
 * interpolation. The Plain functions start from raw frames instead; for large frames,
 * PlainLocateImage finds the offset from which PlainExtractImage reads.
 */
#include "support/ImagingReference.h"

#include <cstring>
#include <random>

namespace fpcard::testing {

Bytes RandomBytes(std::size_t size, std::uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes bytes(size);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
    return bytes;
}

std::uint8_t GpifPixel(const Bytes& frame, int r, int c) {
    return static_cast<std::uint8_t>(255 - frame[130536 + 444 * (r + 1) + 439 - c]);
}

std::vector<int> FullColumns() {
    const int offsets[8] = {0, 1, 3, 4, 5, 7, 8, 10};
    std::vector<int> columns;
    int start = 0;
    for (int g = 0; g < 32; ++g) {
        for (int k : offsets) columns.push_back(start + k);
        // Four steps of 12 and 28 of 11 add up to 356, so the last group starts at 345 and ends on
        // column 355.
        start += (g == 0 || g == 8 || g == 16 || g == 24) ? 12 : 11;
    }
    return columns;
}

namespace {

// From c = 0 the pairs start at 0, 4, 10, 16, 21. The 64th pair is 351 and 353; counted from 89,
// the 32nd is 261 and 264, so both lists stay inside the 356 columns.
std::vector<int> Pairs(int count, int c) {
    std::vector<int> columns;
    for (int g = 0; g < count; ++g) {
        columns.push_back(c);
        columns.push_back(g % 3 == 0 ? c + 2 : c + 3);
        c += 4;
        if (g % 3 != 0) ++c;
        if (g % 11 != 0) ++c;
    }
    return columns;
}

}  // namespace

std::vector<int> SmallRows() {
    // Gives 3, 5, 7, 9, 12 and so on up to 288, inside the 292 rows.
    std::vector<int> rows{3};
    while (rows.size() < 128) rows.push_back(rows.back() + (rows.size() % 4 == 0 ? 3 : 2));
    return rows;
}
std::vector<int> SmallColumns() { return Pairs(64, 0); }
std::vector<int> MiniRows() {
    std::vector<int> rows{75};
    while (rows.size() < 64) rows.push_back(rows.back() + ((rows.size() - 1) % 8 == 3 ? 3 : 2));
    return rows;
}
std::vector<int> MiniColumns() { return Pairs(32, 89); }

Bytes Select(const Bytes& sensor, const std::vector<int>& rows, const std::vector<int>& columns) {
    Bytes out;
    for (int r : rows)
        for (int c : columns) out.push_back(sensor[356 * r + c]);
    return out;
}
Bytes ReferenceFull(const Bytes& sensor) {
    std::vector<int> rows;
    for (int r = 0; r < 292; ++r) rows.push_back(r);
    return Select(sensor, rows, FullColumns());
}
Bytes ReferenceSmall(const Bytes& sensor) { return Select(sensor, SmallRows(), SmallColumns()); }
Bytes ReferenceMini(const Bytes& sensor) { return Select(sensor, MiniRows(), MiniColumns()); }

Bytes ReferenceScale(const std::uint8_t* source, int sourceWidth, int sourceHeight, int targetWidth,
                     int targetHeight) {
    Bytes target(static_cast<std::size_t>(targetWidth) * targetHeight, 255);
    const std::int32_t xStep = targetWidth * 128 / sourceWidth;
    const std::int32_t yStep = targetHeight * 128 / sourceHeight;
    for (std::int32_t i = 0; i < targetHeight; ++i) {
        // Positions are in 1/128 pixel. Stretching 256 rows to 292 makes yStep 146, so target row
        // 100 gives d = 11221, which is source row 87 plus 85/128.
        const std::int32_t d = i * 16384 / yStep, y0 = d / 128, fy = d % 128;
        for (std::int32_t j = 0; j < targetWidth; ++j) {
            const std::int32_t e = j * 16384 / xStep, x0 = e / 128, fx = e % 128;
            // Interpolation needs a right and a lower neighbour, so targets that map to the last
            // source row or column keep the 255 fill.
            if (x0 < 0 || x0 >= sourceWidth - 1 || y0 < 0 || y0 >= sourceHeight - 1) continue;
            auto at = [&](int x, int y) { return static_cast<std::int32_t>(source[y * sourceWidth + x]); };
            // Each term is truncated on its own, which shapes the result: four pixels of 255 at fx
            // = fy = 64 give 4 x 63 = 252.
            target[i * targetWidth + j] = static_cast<std::uint8_t>(
                at(x0 + 1, y0) * (128 - fy) * fx / 16384 + at(x0 + 1, y0 + 1) * fy * fx / 16384 +
                at(x0, y0) * (128 - fx) * (128 - fy) / 16384 + at(x0, y0 + 1) * (128 - fx) * fy / 16384);
        }
    }
    return target;
}

Bytes Mirrored(Bytes image, int rowLength) {
    Bytes out(image.size());
    for (std::size_t i = 0; i < image.size(); ++i) {
        const std::size_t row = i / rowLength, column = i % rowLength;
        // rowLength must divide the image size, because a partial last row would be written beyond
        // the end.
        out[row * rowLength + (rowLength - 1 - column)] = image[i];
    }
    return out;
}

Bytes ReversedInverted(Bytes bytes) {
    const std::size_t n = bytes.size();
    // Starting from a copy keeps the middle byte of an odd length as it was: 1, 2, 3 becomes 252,
    // 2, 254.
    Bytes out(bytes);
    for (std::size_t k = 0; k < n; ++k)
        if (!(n % 2 == 1 && k == n / 2)) out[n - 1 - k] = static_cast<std::uint8_t>(255 - bytes[k]);
    return out;
}

// The frame must hold both halves, 261072 bytes; the picture ends up in its first 103952.
void PlainUnpackGpifFrame(std::uint8_t* frame) {
    constexpr std::size_t kHalf = 130536, kLine = 444, kWidth = 356, kHeight = 292;
    Bytes work(kHalf);
    std::memcpy(frame, frame + kHalf, kHalf);
    std::memcpy(work.data(), frame + kLine, kLine * kHeight);
    for (std::size_t r = 0; r < kHeight; ++r) std::memcpy(frame + kWidth * r, work.data() + 84 + kLine * r, kWidth);
    for (std::size_t r = 0; r < kHeight; ++r) {
        std::uint8_t* row = frame + kWidth * r;
        for (std::size_t i = 0; i < kWidth / 2; ++i) {
            const std::uint8_t left = row[i];
            row[i] = static_cast<std::uint8_t>(255 - row[kWidth - 1 - i]);
            row[kWidth - 1 - i] = static_cast<std::uint8_t>(255 - left);
        }
    }
}

void PlainMirrorInvertLine(const std::uint8_t* line, std::uint8_t* row, std::size_t length) {
    for (std::size_t j = 0; j < length; ++j) row[length - 1 - j] = static_cast<std::uint8_t>(255 - line[j]);
}

void PlainPackNibblePairs(const std::uint8_t* line, std::uint8_t* row, std::size_t length) {
    for (std::size_t k = 0; k < length; ++k) {
        // The second byte of a pair supplies the high nibble: 03 0A packs to A3 and is stored as
        // 5C.
        const auto high = static_cast<std::uint8_t>(line[2 * k + 1] << 4);
        row[length - 1 - k] = static_cast<std::uint8_t>(255 - (high | line[2 * k]));
    }
}

namespace {

constexpr std::uint8_t kGap[8] = {0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0xB6, 0xB6};
constexpr std::uint8_t kImage[8] = {0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0xAB, 0xAB};

}  // namespace

std::size_t PlainLocateImage(const std::uint8_t* frame, std::size_t size, bool repeated) {
    bool gapSeen = false, firstMarkerSeen = false;
    std::size_t p = 0;
    // The jumps below can carry p past the end, so p < size is tested first to keep size - p from
    // wrapping.
    while (p < size && size - p >= 8) {
        if (std::memcmp(frame + p, kGap, 8) == 0) {
            gapSeen = true;
            p += 1716;
        } else if (gapSeen && std::memcmp(frame + p, kImage, 8) == 0) {
            if (repeated || firstMarkerSeen) return p;
            firstMarkerSeen = true;
            // Skips 524 lines of 1716 bytes, so that the marker returned is one from beyond that
            // stretch.
            p += 899184;
        } else {
            ++p;
        }
    }
    return static_cast<std::size_t>(-1);
}

void PlainExtractImage(const std::uint8_t* frame, std::size_t size, std::size_t stop, std::size_t lines,
                       std::size_t width, std::uint8_t* target) {
    for (std::size_t n = 0; n < lines; ++n) {
        const std::size_t at = stop + 1716 * n;
        // Extraction ends at the first line that does not fit or lacks its marker, leaving the
        // remaining target rows as they were. A stop of SIZE_MAX fails the first test at once.
        if (at > size || size - at < 8 + 2 * width || std::memcmp(frame + at, kImage, 8) != 0) return;
        for (std::size_t k = 0; k < width; ++k)
            target[(lines - 1 - n) * width + k] = static_cast<std::uint8_t>(255 - frame[at + 8 + 2 * k]);
    }
}

}  // namespace fpcard::testing
