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
// the run's bytes out of it (lanes of other blocks are zero).
//
// With 32-byte shuffles two neighbouring runs, A from column x and B from
// column y, are taken at once from three 32-byte loads: at x (A's first two
// blocks), at y - 16 (A's third block, which ends where B starts, and B's
// first) and at y + 16 (B's last two). Each load is shuffled in both lanes;
// the lanes that hold the other run's bytes are swapped across, so that A
// ends in the low half and B in the high half.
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
    // For the three loads of a pair of runs: [run / 2][load][lane], 32 lanes,
    // each mask on a boundary of its size.
    alignas(32) std::array<std::array<std::array<signed char, 2 * kRunPixels>, 3>, kRuns / 2> pairMasks{};
};

// True when the columns strictly increase, every run of the plan fits its
// blocks, and the second run of every pair starts at most three blocks
// behind the first (its load at y - 16 then reaches back to the first
// run's third block). Increasing columns put every column of a run at or
// behind its first and before the next run's, and each run's first at
// least 16 behind the one before, so that the load at y - 16 starts no
// earlier than x: never before the buffer, never on bytes already stored.
template <std::size_t Columns>
constexpr bool Fits(const SelectionPlan<Columns>& plan) {
    for (std::size_t i = 1; i < Columns; ++i)
        if (plan.columns[i] <= plan.columns[i - 1]) return false;
    for (unsigned char b : plan.blocks)
        if (b > kRunBlocks) return false;
    for (std::size_t run = 0; run < plan.kRuns; run += 2)
        if (plan.first[run + 1] - plan.first[run] > 16 * static_cast<int>(kRunBlocks)) return false;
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
    for (std::size_t pair = 0; pair < plan.kRuns / 2; ++pair) {
        auto& m = plan.pairMasks[pair];
        for (auto& load : m)
            for (auto& lane : load) lane = -128;
        const int x = plan.first[2 * pair];
        const int y = plan.first[2 * pair + 1];
        for (std::size_t i = 0; i < kRunPixels; ++i) {
            const int a = columns[2 * pair * kRunPixels + i];  // run A: low half of the result
            if (a < x + 16) m[0][i] = static_cast<signed char>(a - x);
            else if (a < x + 32) m[0][16 + i] = static_cast<signed char>(a - x - 16);
            else m[1][i] = static_cast<signed char>(a - (y - 16));
            const int b = columns[(2 * pair + 1) * kRunPixels + i];  // run B: high half
            if (b < y + 16) m[1][16 + i] = static_cast<signed char>(b - y);
            else if (b < y + 32) m[2][i] = static_cast<signed char>(b - y - 16);
            else m[2][16 + i] = static_cast<signed char>(b - y - 32);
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

// True when, pair after pair and row after row, each 32-byte store lies
// before every byte that the loads after it read: the in-place selection
// then never reads a byte it has already overwritten.
template <const auto& Rows, const auto& Plan>
constexpr bool StoresStayBehindLoads() {
    constexpr std::size_t kColumns = Plan.columns.size();
    for (std::size_t r = 0; r < Rows.size(); ++r)
        for (std::size_t pair = 0; pair < Plan.kRuns / 2; ++pair) {
            const std::size_t storeEnd = r * kColumns + 2 * kRunPixels * (pair + 1);
            const std::size_t nextLoad = pair + 1 < Plan.kRuns / 2
                                             ? std::size_t{SENSOR_IMAGE_WIDTH} * Rows[r] + Plan.first[2 * pair + 2]
                                             : (r + 1 < Rows.size() ? std::size_t{SENSOR_IMAGE_WIDTH} * Rows[r + 1]
                                                                    : SENSOR_IMAGE_SIZE);
            if (storeEnd > nextLoad) return false;
        }
    return true;
}

#if defined(FPCARD_AVX2)
// The masks of all pairs, loaded once per image so that they stay in
// registers where there are enough.
template <const auto& Plan>
struct PairMaskRegisters {
    __m256i m[3 * (Plan.kRuns / 2)];
    const __m256i& operator[](std::size_t i) const { return m[i]; }
};

template <const auto& Plan>
FPCARD_TARGET_AVX2 FPCARD_INLINE PairMaskRegisters<Plan> LoadPairMasks() {
    PairMaskRegisters<Plan> masks;
    for (std::size_t pair = 0; pair < Plan.kRuns / 2; ++pair)
        for (std::size_t load = 0; load < 3; ++load)
            masks.m[3 * pair + load] = Load32(&Plan.pairMasks[pair][load][0]);
    return masks;
}

template <const auto& Plan, std::size_t Pair>
FPCARD_TARGET_AVX2 FPCARD_INLINE void SelectPairAvx2(const unsigned char* row, unsigned char* out,
                                                     const PairMaskRegisters<Plan>& m) {
    constexpr std::size_t x = Plan.first[2 * Pair];
    constexpr std::size_t y = Plan.first[2 * Pair + 1];
    const __m256i a = _mm256_shuffle_epi8(Load32(row + x), m[3 * Pair]);           // A0 | A1
    const __m256i b = _mm256_shuffle_epi8(Load32(row + y - 16), m[3 * Pair + 1]);  // A2 | B0
    const __m256i c = _mm256_shuffle_epi8(Load32(row + y + 16), m[3 * Pair + 2]);  // B1 | B2
    const __m256i straight = _mm256_blend_epi32(a, c, 0xF0);                       // A0 | B2
    const __m256i across = _mm256_permute2x128_si256(a, c, 0x21);                  // A1 | B1
    Store32(out + 2 * kRunPixels * Pair, _mm256_or_si256(_mm256_or_si256(straight, across), b));
}

template <const auto& Plan, std::size_t... Pairs>
FPCARD_TARGET_AVX2 FPCARD_INLINE void SelectRowAvx2(const unsigned char* row, unsigned char* out,
                                                    const PairMaskRegisters<Plan>& m, std::index_sequence<Pairs...>) {
    (SelectPairAvx2<Plan, Pairs>(row, out, m), ...);
}

// The bytes of a sensor row that the loads of its runs reach.
template <const auto& Plan>
constexpr std::size_t kRowReach = Plan.first[Plan.kRuns - 1] + 16 * kRunBlocks;

// The rows, from the first, whose loads stay inside the sensor image.
template <const auto& Rows, const auto& Plan>
constexpr std::size_t RowsInside() {
    std::size_t r = 0;
    while (r < Rows.size() && std::size_t{SENSOR_IMAGE_WIDTH} * Rows[r] + kRowReach<Plan> <= SENSOR_IMAGE_SIZE) ++r;
    return r;
}

// Asks for sensor row `r` ahead of its use: the rows are too far apart for
// the processor to fetch them by itself in time, and a selection that reads
// more than the first-level cache keeps would otherwise wait on its loads.
template <const auto& Rows, const auto& Plan>
FPCARD_INLINE void PrefetchRow(const unsigned char* buffer, std::size_t r) {
    if (r >= RowsInside<Rows, Plan>()) return;  // the whole reach lies inside the image
    const char* row = reinterpret_cast<const char*>(buffer) + std::size_t{SENSOR_IMAGE_WIDTH} * Rows[r];
    for (std::size_t at = 0; at < kRowReach<Plan>; at += 64) _mm_prefetch(row + at, _MM_HINT_T0);
}

template <const auto& Rows, const auto& Plan>
FPCARD_TARGET_AVX2 void SelectRowsAvx2(unsigned char* buffer) {
    static_assert(Fits(Plan) && StoresStayBehindLoads<Rows, Plan>());
    constexpr std::size_t kColumns = Plan.columns.size();
    constexpr std::size_t kInside = RowsInside<Rows, Plan>();
    constexpr std::size_t kAhead = 2;  // rows
    // Only reads of more than a first-level data cache holds gain from it.
    constexpr bool kPrefetch = Rows.size() * kRowReach<Plan> > 32 * 1024;
    const PairMaskRegisters<Plan> masks = LoadPairMasks<Plan>();
    for (std::size_t r = 0; r < kInside; ++r) {
        if constexpr (kPrefetch) PrefetchRow<Rows, Plan>(buffer, r + kAhead);
        SelectRowAvx2<Plan>(buffer + std::size_t{SENSOR_IMAGE_WIDTH} * Rows[r], buffer + r * kColumns, masks,
                            std::make_index_sequence<Plan.kRuns / 2>{});
    }
    // The last rows, whose loads would reach behind the image.
    for (std::size_t r = kInside; r < Rows.size(); ++r)
        SelectRow(buffer + r * kColumns, buffer + std::size_t{SENSOR_IMAGE_WIDTH} * Rows[r], Plan.columns.data(),
                  kColumns);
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
