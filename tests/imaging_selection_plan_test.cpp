// The plans of the in-place selections: which column lists the vector
// paths accept, and that the three shipped plans and plans at the very
// edges of what the paths accept (a pair's second run 16 or 48 columns
// behind the first, a run reaching its third block by one column, the last
// row's loads reaching behind the image) give the plain selection at every
// instruction set level, in a buffer exactly as large as the sensor image.
// (The selections are built into the tests themselves, so that the level
// cap reaches them also where the library is a shared one.)

#include "imaging/PixelSelection.h"
#include "imaging/SelectionPlans.h"
#include "imaging/Simd.h"
#include "support/ImagingReference.h"

#include <gtest/gtest.h>

#include <string>

namespace fpcard::testing {
namespace {

using detail::Positions;
constexpr std::size_t kColumns = 64;  // two pairs of runs
using Columns = Positions<kColumns>;

// The first pair from `a` (run A) and `b` (run B), the second pair spread
// evenly behind them.
constexpr Columns PairThen(const unsigned short (&a)[16], const unsigned short (&b)[16]) {
    Columns c{};
    for (std::size_t i = 0; i < 16; ++i) {
        c[i] = a[i];
        c[16 + i] = b[i];
    }
    for (std::size_t i = 0; i < 32; ++i) c[32 + i] = static_cast<unsigned short>(150 + 3 * i);
    return c;
}

constexpr Columns From(unsigned short first) {
    Columns c{};
    for (std::size_t i = 0; i < kColumns; ++i) c[i] = static_cast<unsigned short>(first + i);
    return c;
}

// Run A 0..14 and 32 (one column into its third block), run B 48..62 and
// 95 (its last column 47 behind its first): y - x = 48.
constexpr Columns kFarthest =
    PairThen({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 32},
             {48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 95});

TEST(SelectionPlan, VectorPathsAcceptOnlyColumnsTheirLoadsReach) {
    struct Case {
        const char* name;
        Columns columns;
        bool fits;
    };
    const Case cases[] = {
        {"the mini image's columns", detail::PairedColumns<32>(89), true},
        {"contiguous columns: each run 16 behind the one before", From(0), true},
        {"a second run 48 behind the first, runs reaching 47 columns", kFarthest, true},
        {"a second run 49 behind the first",
         PairThen({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 33},
                  {49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64}),
         false},
        {"a run reaching 48 columns (a fourth block)",
         PairThen({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 48},
                  {49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64}),
         false},
        // The second run's load at y - 16 would start before the buffer.
        {"one column repeated over run A",
         PairThen({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                  {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}),
         false},
        // Run A's last column, in its third block, would be taken from the
        // wrong byte of the load at y - 16.
        {"run B starting on run A's last column",
         PairThen({0, 3, 6, 9, 12, 15, 18, 21, 24, 27, 30, 33, 36, 39, 42, 45},
                  {45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60}),
         false},
        // A column before its run's first has no lane in the run's loads.
        {"a column stepping back before its run's first",
         PairThen({5, 0, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19},
                  {20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35}),
         false},
    };
    for (const Case& c : cases) EXPECT_EQ(detail::Fits(detail::PlanSelection(c.columns)), c.fits) << c.name;
}

// Rows 0 and 1 (the output overlapping the first sensor row), one in the
// middle and the last two: the last row's loads would reach behind the
// sensor image for the plan that runs to the row's end.
constexpr Positions<5> kRows = {0, 1, 140, 290, 291};
constexpr auto kFarthestPlan = detail::PlanSelection(kFarthest);
constexpr auto kContiguousPlan = detail::PlanSelection(From(SENSOR_IMAGE_WIDTH - kColumns));
static_assert(detail::Fits(kFarthestPlan) && detail::Fits(kContiguousPlan));

class SelectionPlanLevels : public ::testing::TestWithParam<detail::VectorLevel> {
protected:
    void SetUp() override { detail::CapVectors(GetParam()); }
    void TearDown() override { detail::CapVectors(detail::VectorLevel::Avx2); }
};

TEST_P(SelectionPlanLevels, PlansAtTheEdgesGiveThePlainSelection) {
    struct Case {
        const char* name;
        void (*select)(unsigned char*);
        const Columns& columns;
    };
    const Case cases[] = {
        {"second run 48 behind, runs reaching 47 columns", detail::SelectPixels<kRows, kFarthestPlan>,
         kFarthestPlan.columns},
        {"contiguous columns up to the row's end", detail::SelectPixels<kRows, kContiguousPlan>,
         kContiguousPlan.columns},
    };
    for (std::uint32_t seed = 1; seed <= 4; ++seed) {
        const Bytes sensor = RandomBytes(SENSOR_IMAGE_SIZE, seed);  // nothing behind it may be read
        for (const Case& c : cases) {
            Bytes expected = sensor;
            for (std::size_t r = 0; r < kRows.size(); ++r)
                for (std::size_t i = 0; i < kColumns; ++i)
                    expected[r * kColumns + i] = sensor[std::size_t{SENSOR_IMAGE_WIDTH} * kRows[r] + c.columns[i]];
            Bytes buffer = sensor;
            c.select(buffer.data());
            ASSERT_EQ(buffer, expected) << c.name << ", seed " << seed;
        }
    }
}

// The plain selection of `rows` x `plan.columns` out of `sensor`.
template <const auto& Rows, const auto& Plan>
Bytes PlainSelection(const Bytes& sensor) {
    Bytes expected = sensor;
    const std::size_t columns = Plan.columns.size();
    for (std::size_t r = 0; r < Rows.size(); ++r)
        for (std::size_t i = 0; i < columns; ++i)
            expected[r * columns + i] = sensor[std::size_t{SENSOR_IMAGE_WIDTH} * Rows[r] + Plan.columns[i]];
    return expected;
}

TEST_P(SelectionPlanLevels, ShippedPlansGiveThePlainSelection) {
    struct Case {
        const char* name;
        void (*select)(unsigned char*);
        Bytes (*plain)(const Bytes&);
    };
    const Case cases[] = {
        {"full", detail::SelectPixels<detail::kFullRows, detail::kFullPlan>,
         PlainSelection<detail::kFullRows, detail::kFullPlan>},
        {"small", detail::SelectPixels<detail::kSmallRows, detail::kSmallPlan>,
         PlainSelection<detail::kSmallRows, detail::kSmallPlan>},
        {"mini", detail::SelectPixels<detail::kMiniRows, detail::kMiniPlan>,
         PlainSelection<detail::kMiniRows, detail::kMiniPlan>},
    };
    for (std::uint32_t seed = 1; seed <= 4; ++seed) {
        const Bytes sensor = RandomBytes(SENSOR_IMAGE_SIZE, seed);  // nothing behind it may be read
        for (const Case& c : cases) {
            Bytes buffer = sensor;
            c.select(buffer.data());
            ASSERT_EQ(buffer, c.plain(sensor)) << c.name << ", seed " << seed;
        }
    }
}

std::string LevelName(const ::testing::TestParamInfo<detail::VectorLevel>& info) {
    static const char* const kNames[] = {"Scalar", "Sse2", "Ssse3", "Avx2"};
    return kNames[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Levels, SelectionPlanLevels,
                         ::testing::Values(detail::VectorLevel::Scalar, detail::VectorLevel::Sse2,
                                           detail::VectorLevel::Ssse3, detail::VectorLevel::Avx2),
                         LevelName);

}  // namespace
}  // namespace fpcard::testing
