#pragma once

// The reduction of the sensor image (356 x 292) to the full, small and
// mini images: a list of sensor rows and a list of sensor columns, taken
// in order. The walks that produce the lists are computed at compile time.

#include <fpcard/Constants.h>

#include "imaging/Simd.h"

#include <array>
#include <cstddef>
#include <utility>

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

// The selection done 16 output pixels at a time with byte shuffles: each
// run of 16 selected columns lies within three 16-byte blocks of its row,
// starting at the run's first column, and a shuffle mask per block picks
// the run's bytes out of it (lanes of other blocks are zero). The masks of
// two neighbouring runs lie side by side, so that 32-byte shuffles take
// both runs at once.
constexpr std::size_t kRunPixels = 16;
constexpr std::size_t kRunBlocks = 3;

template <std::size_t Columns>
struct SelectionPlan {
    static_assert(Columns % (2 * kRunPixels) == 0);
    static constexpr std::size_t kRuns = Columns / kRunPixels;
    Positions<Columns> columns{};
    std::array<unsigned short, kRuns> first{};  // first column of the run
    std::array<unsigned char, kRuns> blocks{};  // blocks the run reaches
    // [run / 2][block][run % 2][lane]
    std::array<std::array<std::array<std::array<signed char, kRunPixels>, 2>, kRunBlocks>, kRuns / 2> masks{};
};

// True when every run of the plan fits its blocks.
template <std::size_t Columns>
constexpr bool Fits(const SelectionPlan<Columns>& plan) {
    for (unsigned char b : plan.blocks)
        if (b > kRunBlocks) return false;
    return true;
}

template <std::size_t Columns>
constexpr SelectionPlan<Columns> PlanSelection(const Positions<Columns>& columns) {
    SelectionPlan<Columns> plan{};
    plan.columns = columns;
    for (std::size_t run = 0; run < plan.kRuns; ++run) {
        const unsigned short first = columns[run * kRunPixels];
        const unsigned short last = columns[run * kRunPixels + kRunPixels - 1];
        plan.first[run] = first;
        plan.blocks[run] = static_cast<unsigned char>((last - first) / 16 + 1);
        for (std::size_t b = 0; b < kRunBlocks; ++b)
            for (std::size_t i = 0; i < kRunPixels; ++i) {
                const int at = columns[run * kRunPixels + i] - first - 16 * static_cast<int>(b);
                plan.masks[run / 2][b][run % 2][i] = static_cast<signed char>(at >= 0 && at < 16 ? at : -128);
            }
    }
    return plan;
}

// Writes the selected rows x columns over the start of `buffer`, in place:
// every output byte lies before every sensor byte still to be read, since
// the rows and the columns are increasing and output rows are narrower.
// Reads nothing behind the sensor image.
void SelectPixels(unsigned char* buffer, const unsigned short* rows, std::size_t rowCount,
                  const unsigned short* columns, std::size_t columnCount);

// One output row from one sensor row.
void SelectRow(unsigned char* out, const unsigned char* row, const unsigned short* columns, std::size_t count);

// The same with SSSE3 shuffles where the processor has them; `first` and
// `masks` as in SelectionPlan.
void SelectPixelRuns(unsigned char* buffer, const unsigned short* rows, std::size_t rowCount,
                     const unsigned short* columns, std::size_t columnCount, const unsigned short* first,
                     const signed char* masks);

#if defined(FPCARD_AVX2)
// With AVX2, two runs a step, and every row unrolled with the plan's
// offsets and masks as constants. All blocks of a pair of runs are loaded
// before the pair is stored.
template <const auto& Plan, std::size_t Pair>
FPCARD_TARGET_AVX2 FPCARD_INLINE void SelectPairAvx2(const unsigned char* row, unsigned char* out) {
    static_assert(kRunBlocks == 3);
    constexpr std::size_t x = Plan.first[2 * Pair];
    constexpr std::size_t y = Plan.first[2 * Pair + 1];
    const __m256i a = _mm256_shuffle_epi8(LoadHalves(row + x, row + y), Load32(&Plan.masks[Pair][0][0][0]));
    const __m256i b = _mm256_shuffle_epi8(LoadHalves(row + x + 16, row + y + 16), Load32(&Plan.masks[Pair][1][0][0]));
    const __m256i c = _mm256_shuffle_epi8(LoadHalves(row + x + 32, row + y + 32), Load32(&Plan.masks[Pair][2][0][0]));
    Store32(out + 2 * kRunPixels * Pair, _mm256_or_si256(a, _mm256_or_si256(b, c)));
}

// The same for several rows at once, which share the masks and overlap
// their loads; the pair's blocks of every row are loaded before any of
// them is stored.
template <const auto& Plan, std::size_t Pair, std::size_t N>
FPCARD_TARGET_AVX2 FPCARD_INLINE void SelectPairRowsAvx2(const unsigned char* const* rows, unsigned char* out) {
    constexpr std::size_t x = Plan.first[2 * Pair];
    constexpr std::size_t y = Plan.first[2 * Pair + 1];
    constexpr std::size_t kColumns = Plan.columns.size();
    const __m256i ma = Load32(&Plan.masks[Pair][0][0][0]);
    const __m256i mb = Load32(&Plan.masks[Pair][1][0][0]);
    const __m256i mc = Load32(&Plan.masks[Pair][2][0][0]);
    __m256i v[N];
    for (std::size_t i = 0; i < N; ++i) {
        const __m256i a = _mm256_shuffle_epi8(LoadHalves(rows[i] + x, rows[i] + y), ma);
        const __m256i b = _mm256_shuffle_epi8(LoadHalves(rows[i] + x + 16, rows[i] + y + 16), mb);
        const __m256i c = _mm256_shuffle_epi8(LoadHalves(rows[i] + x + 32, rows[i] + y + 32), mc);
        v[i] = _mm256_or_si256(a, _mm256_or_si256(b, c));
    }
    for (std::size_t i = 0; i < N; ++i) Store32(out + i * kColumns + 2 * kRunPixels * Pair, v[i]);
}

template <const auto& Plan, std::size_t N, std::size_t... Pairs>
FPCARD_TARGET_AVX2 FPCARD_INLINE void SelectRowsAvx2(const unsigned char* const* rows, unsigned char* out,
                                                     std::index_sequence<Pairs...>) {
    (SelectPairRowsAvx2<Plan, Pairs, N>(rows, out), ...);
}

// The first row from which the output of `Count` rows together lies before
// the first of their sensor rows, so that no store of a group reaches a
// sensor byte the group still reads (the gap only grows with the row).
template <const auto& Rows, std::size_t Columns, std::size_t Count>
constexpr std::size_t GroupsFrom() {
    std::size_t r = 0;
    while (r < Rows.size() && (r + Count) * Columns > std::size_t{SENSOR_IMAGE_WIDTH} * Rows[r]) ++r;
    return r;
}

template <const auto& Plan, std::size_t... Pairs>
FPCARD_TARGET_AVX2 FPCARD_INLINE void SelectRowAvx2(const unsigned char* row, unsigned char* out,
                                                    std::index_sequence<Pairs...>) {
    (SelectPairAvx2<Plan, Pairs>(row, out), ...);
}

template <const auto& Rows, const auto& Plan>
FPCARD_TARGET_AVX2 void SelectRowsAvx2(unsigned char* buffer) {
    constexpr std::size_t kColumns = Plan.columns.size();
    // The bytes of a sensor row that the blocks of its runs reach.
    constexpr std::size_t kReach = Plan.first[Plan.kRuns - 1] + 16 * kRunBlocks;
    constexpr std::size_t kGroup = 2;  // three or four rows were slower here
    constexpr std::size_t kGroupsFrom = GroupsFrom<Rows, kColumns, kGroup>();
    std::size_t r = 0;
    for (; r < kGroupsFrom; ++r)
        SelectRowAvx2<Plan>(buffer + std::size_t{SENSOR_IMAGE_WIDTH} * Rows[r], buffer + r * kColumns,
                            std::make_index_sequence<Plan.kRuns / 2>{});
    for (; r + kGroup <= Rows.size(); r += kGroup) {
        if (std::size_t{SENSOR_IMAGE_WIDTH} * Rows[r + kGroup - 1] + kReach > SENSOR_IMAGE_SIZE) break;
        const unsigned char* rows[kGroup];
        for (std::size_t i = 0; i < kGroup; ++i) rows[i] = buffer + std::size_t{SENSOR_IMAGE_WIDTH} * Rows[r + i];
        SelectRowsAvx2<Plan, kGroup>(rows, buffer + r * kColumns, std::make_index_sequence<Plan.kRuns / 2>{});
    }
    for (; r < Rows.size(); ++r) {
        const std::size_t rowStart = std::size_t{SENSOR_IMAGE_WIDTH} * Rows[r];
        unsigned char* out = buffer + r * kColumns;
        if (rowStart + kReach <= SENSOR_IMAGE_SIZE)
            SelectRowAvx2<Plan>(buffer + rowStart, out, std::make_index_sequence<Plan.kRuns / 2>{});
        else  // the last rows: the blocks would reach behind the image
            SelectRow(out, buffer + rowStart, Plan.columns.data(), kColumns);
    }
}
#endif

template <const auto& Rows, const auto& Plan>
void SelectPixels(unsigned char* buffer) {
#if defined(FPCARD_AVX2)
    if (UseAvx2()) return SelectRowsAvx2<Rows, Plan>(buffer);
#endif
    SelectPixelRuns(buffer, Rows.data(), Rows.size(), Plan.columns.data(), Plan.columns.size(), Plan.first.data(),
                    &Plan.masks[0][0][0][0]);
}

}  // namespace fpcard::detail
