#pragma once

// The reduction of the sensor image (356 x 292) to the full, small and
// mini images: a list of sensor rows and a list of sensor columns, taken
// in order. The walks that produce the lists are computed at compile time.

#include <fpcard/Constants.h>

#include <array>
#include <cstddef>

namespace fpcard::detail {

template <std::size_t Count>
using Positions = std::array<unsigned short, Count>;

// Full image columns: 32 groups of 8 taken at offsets 0 1 3 4 5 7 8 10 of
// a group; groups are 11 columns wide, 12 for groups 0, 8, 16 and 24.
constexpr Positions<FULL_IMAGE_WIDTH> FullImageColumns() {
    constexpr unsigned short kOffsets[8] = {0, 1, 3, 4, 5, 7, 8, 10};
    Positions<FULL_IMAGE_WIDTH> columns{};
    unsigned short start = 0;
    for (std::size_t group = 0; group < 32; ++group) {
        for (std::size_t k = 0; k < 8; ++k) columns[8 * group + k] = static_cast<unsigned short>(start + kOffsets[k]);
        start = static_cast<unsigned short>(start + 11 + (group % 8 == 0 ? 1 : 0));
    }
    return columns;
}

// Pairs of columns: pair g takes c and c + 2 (+1 when g is not a multiple
// of 3); the next pair starts 4 further (+1 when g is not a multiple of 3,
// +1 when g is not a multiple of 11).
template <std::size_t Pairs>
constexpr Positions<2 * Pairs> PairedColumns(unsigned short first) {
    Positions<2 * Pairs> columns{};
    unsigned short c = first;
    for (std::size_t g = 0; g < Pairs; ++g) {
        const unsigned short third = g % 3 != 0 ? 1 : 0;
        columns[2 * g] = c;
        columns[2 * g + 1] = static_cast<unsigned short>(c + 2 + third);
        c = static_cast<unsigned short>(c + 4 + third + (g % 11 != 0 ? 1 : 0));
    }
    return columns;
}

// Rows two apart, three apart once in every `period` rows: the step after
// row r is 3 when r leaves `longStepAfter` on division by `period`.
template <std::size_t Count>
constexpr Positions<Count> SteppedRows(unsigned short first, std::size_t period, std::size_t longStepAfter) {
    Positions<Count> rows{};
    rows[0] = first;
    for (std::size_t r = 0; r + 1 < Count; ++r)
        rows[r + 1] = static_cast<unsigned short>(rows[r] + (r % period == longStepAfter ? 3 : 2));
    return rows;
}

// Builds the selected rows x columns in a work area and copies them over
// the start of `buffer`; false when the work area cannot be had (the
// buffer is then untouched).
bool SelectPixels(unsigned char* buffer, const unsigned short* rows, std::size_t rowCount,
                  const unsigned short* columns, std::size_t columnCount);

template <std::size_t Rows, std::size_t Columns>
bool SelectPixels(unsigned char* buffer, const Positions<Rows>& rows, const Positions<Columns>& columns) {
    return SelectPixels(buffer, rows.data(), Rows, columns.data(), Columns);
}

}  // namespace fpcard::detail
