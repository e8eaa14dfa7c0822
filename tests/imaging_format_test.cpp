// The pure image computations: the three selections and the rescaler.

#include <fpcard/CUSB.h>

#include "support/ImagingReference.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <ostream>

namespace fpcard::testing {
namespace {

// A sensor image in a buffer with room behind it, the way a capture holds it.
Bytes SensorBuffer(std::uint32_t seed) { return RandomBytes(GPIF_FRAME_SIZE, seed); }

// The reference gives the whole expected output, while the spots pin single pixels by hand; width
// is the output row length that turns a spot into a buffer index.
struct SelectionCase {
    const char* name;
    bool (CUSB::*format)(unsigned char*);
    Bytes (*reference)(const Bytes&);
    std::size_t width;
    // (output row, output column) -> (sensor row, sensor column)
    std::vector<std::array<int, 4>> spots;
};

// GoogleTest finds this by argument-dependent lookup; without it a failure would print the raw
// bytes of the struct.
void PrintTo(const SelectionCase& c, std::ostream* os) { *os << c.name; }

class Selection : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(Selection, TakesTheListedPixelsAndLeavesTheRestOfTheBuffer) {
    const SelectionCase& c = GetParam();
    const Bytes before = SensorBuffer(7);
    Bytes buffer = before;
    CUSB device(0);
    ASSERT_TRUE((device.*c.format)(buffer.data()));

    // The reference is given the sensor image alone, so the expected pixels cannot depend on the
    // random bytes behind it.
    const Bytes expected = c.reference(Bytes(before.begin(), before.begin() + SENSOR_IMAGE_SIZE));
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), buffer.begin()));
    // The result is packed to the front of the same buffer, so the untouched part starts right
    // after it and includes the remaining sensor pixels.
    EXPECT_TRUE(std::equal(buffer.begin() + expected.size(), buffer.end(), before.begin() + expected.size()))
        << "bytes behind the result changed";
    // These positions do not go through the reference, so they also catch an error in its lists.
    // For Real, {17, 8, 17, 12} compares buffer[17 * 256 + 8] = buffer[4360] with before[356 * 17
    // + 12] = before[6064].
    for (const auto& [outRow, outColumn, row, column] : c.spots)
        EXPECT_EQ(buffer[outRow * c.width + outColumn], before[356 * row + column])
            << "(" << outRow << ", " << outColumn << ")";
}

INSTANTIATE_TEST_SUITE_P(
    Formatters, Selection,
    ::testing::Values(
        SelectionCase{"Real", &CUSB::FormatRealImage, ReferenceFull, 256,
                      {{0, 8, 0, 12}, {17, 8, 17, 12}, {5, 255, 5, 355}, {291, 0, 291, 0}}},
        SelectionCase{"Small", &CUSB::FormatSmallImage, ReferenceSmall, 128,
                      {{0, 0, 3, 0}, {0, 1, 3, 2}, {0, 127, 3, 353}, {127, 0, 288, 0}}},
        SelectionCase{"Mini", &CUSB::FormatMiniImage, ReferenceMini, 64,
                      {{0, 0, 75, 89}, {0, 1, 75, 91}, {0, 63, 75, 264}, {63, 0, 209, 89}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SelectionLists, ReferenceListsCoverTheDocumentedPositions) {
    const auto full = FullColumns();
    const auto smallRows = SmallRows();
    const auto miniRows = MiniRows();
    EXPECT_EQ(std::vector<int>(full.begin(), full.begin() + 16),
              (std::vector<int>{0, 1, 3, 4, 5, 7, 8, 10, 12, 13, 15, 16, 17, 19, 20, 22}));
    // The last entry, 355, is the last column of a 356-pixel sensor row.
    EXPECT_EQ(std::vector<int>(full.end() - 3, full.end()), (std::vector<int>{352, 353, 355}));
    // Steps of 2, 2, 2 and 3 let four entries span nine sensor rows: 3 to 12, then 12 to 21.
    EXPECT_EQ(std::vector<int>(smallRows.begin(), smallRows.begin() + 9),
              (std::vector<int>{3, 5, 7, 9, 12, 14, 16, 18, 21}));
    EXPECT_EQ(std::vector<int>(miniRows.begin(), miniRows.begin() + 9),
              (std::vector<int>{75, 77, 79, 81, 84, 86, 88, 90, 92}));
}

// --- The rescaler -------------------------------------------------------------

Bytes Scaled(const Bytes& source, int sw, int sh, int tw, int th) {
    // The filler is neither 0 nor 255, so a pixel the rescaler forgets is not mistaken for black
    // or for a blank 255. The cast makes the product a size_t before it can overflow int.
    Bytes target(static_cast<std::size_t>(tw) * th, 0xAA);
    CUSB::ScaleImageBilinear(source.data(), target.data(), sw, sh, tw, th);
    return target;
}

TEST(ScaleImageBilinear, SquareToFullKeepsColumnsAndBlanksTheLastColumnAndRow) {
    const Bytes source = RandomBytes(256 * 256, 3);
    const Bytes target = Scaled(source, 256, 256, 256, 292);
    EXPECT_EQ(target, ReferenceScale(source.data(), 256, 256, 256, 292));
    // Column 255 has no right neighbour to blend with, so it is blank even though the width does
    // not change.
    for (int i = 0; i < 292; ++i) EXPECT_EQ(target[i * 256 + 255], 255) << "row " << i;
    for (int j = 0; j < 256; ++j) EXPECT_EQ(target[291 * 256 + j], 255) << "column " << j;
    // xStep 128: row 0 takes source row 0 column for column, unmixed.
    for (int j = 0; j < 255; ++j) EXPECT_EQ(target[j], source[j]);
}

// 256 / 292 equals 64 / 73, so output rows 73, 146 and 219 fall exactly on source rows 64, 128 and
// 192 and keep 255. Between them the two weighted terms are truncated one by one: row 1 lies about
// 7/8 of the way down, giving 223 + 31 = 254. Row 291 counts as exact here only because it is
// blank.
TEST(ScaleImageBilinear, TruncatedTermsLoseOneBetweenTheExactRows) {
    const Bytes white = Scaled(Bytes(256 * 256, 255), 256, 256, 256, 292);
    for (int i = 0; i < 292; ++i) {
        const bool exactRow = i == 0 || i == 73 || i == 146 || i == 219 || i == 291;
        for (int j = 0; j < 256; ++j) {
            const int expected = (exactRow || j == 255) ? 255 : 254;
            ASSERT_EQ(white[i * 256 + j], expected) << "(" << i << ", " << j << ")";
        }
    }
    // With grey the loss depends on the row. Row 1 splits 100 into 87.5 and 12.5, truncated to 87
    // + 12 = 99; row 2 lies about three quarters past source row 1 and splits it into 75 + 25,
    // which loses nothing.
    const Bytes grey = Scaled(Bytes(256 * 256, 100), 256, 256, 256, 292);
    for (int j = 0; j < 255; ++j) {
        EXPECT_EQ(grey[j], 100);
        EXPECT_EQ(grey[256 + j], 99);
        EXPECT_EQ(grey[512 + j], 100);
    }
}

// An exact ratio would put row 290 at 290 * 264 / 292 = 262.19, between two existing source rows.
// That it is blank comes from the coarser fixed-point step, so a more precise rescaler would fail
// here.
TEST(ScaleImageBilinear, CroppedWindowLeavesTheLastTwoRowsBlank) {
    const Bytes source = RandomBytes(256 * 264, 4);
    const Bytes target = Scaled(source, 256, 264, 256, 292);
    EXPECT_EQ(target, ReferenceScale(source.data(), 256, 264, 256, 292));
    // The bitwise AND is 255 only if both bytes are 255, so one comparison covers both rows.
    for (int j = 0; j < 256; ++j) EXPECT_EQ(target[290 * 256 + j] & target[291 * 256 + j], 255);
}

TEST(ScaleImageBilinear, ArbitrarySizesMatchTheFixedPointFormula) {
    const int sizes[][4] = {{100, 80, 37, 51}, {64, 64, 256, 292}, {300, 200, 128, 128}, {2, 2, 9, 9}};
    for (const auto& s : sizes) {
        // The target width doubles as the random seed, which keeps each geometry's source
        // reproducible.
        const Bytes source = RandomBytes(static_cast<std::size_t>(s[0]) * s[1], s[2]);
        EXPECT_EQ(Scaled(source, s[0], s[1], s[2], s[3]), ReferenceScale(source.data(), s[0], s[1], s[2], s[3]))
            << s[0] << "x" << s[1] << " -> " << s[2] << "x" << s[3];
    }
}

TEST(ScaleImageBilinear, SizesWithoutAStepGiveABlankTargetAndReadNoSource) {
    // {source width, source height, target width, target height}: a zero or
    // negative source side, or a target so much smaller that a step is 0.
    const int sizes[][4] = {{0, 10, 8, 8}, {10, 0, 8, 8}, {-5, 10, 8, 8}, {300, 10, 2, 8}, {10, 300, 8, 2}};
    for (const auto& s : sizes) {
        // Filled with 0 so that the expected 255 must have been written by the call; the null
        // source makes a read of it fault instead of passing unnoticed.
        Bytes target(static_cast<std::size_t>(s[2]) * s[3], 0);
        CUSB::ScaleImageBilinear(nullptr, target.data(), s[0], s[1], s[2], s[3]);
        EXPECT_EQ(target, Bytes(target.size(), 255)) << s[0] << "x" << s[1] << " -> " << s[2] << "x" << s[3];
    }
    CUSB::ScaleImageBilinear(nullptr, nullptr, 10, 10, 0, 5);  // nothing to write
}

}  // namespace
}  // namespace fpcard::testing
