// The pure image computations: the three selections, the rescaler, the
// orientation transforms and the large-frame decoder.

#include <fpcard/CUSB.h>

#include "imaging/LargeFrame.h"
#include "imaging/Orientation.h"
#include "support/ImagingReference.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <ostream>

namespace fpcard::testing {
namespace {

// A sensor image in a buffer with room behind it, the way a capture holds it.
Bytes SensorBuffer(std::uint32_t seed) { return RandomBytes(GPIF_FRAME_SIZE, seed); }

struct SelectionCase {
    const char* name;
    bool (CUSB::*format)(unsigned char*);
    Bytes (*reference)(const Bytes&);
    std::size_t width;
    // (output row, output column) -> (sensor row, sensor column)
    std::vector<std::array<int, 4>> spots;
};

void PrintTo(const SelectionCase& c, std::ostream* os) { *os << c.name; }

class Selection : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(Selection, TakesTheListedPixelsAndLeavesTheRestOfTheBuffer) {
    const SelectionCase& c = GetParam();
    const Bytes before = SensorBuffer(7);
    Bytes buffer = before;
    CUSB device(0);
    ASSERT_TRUE((device.*c.format)(buffer.data()));

    const Bytes expected = c.reference(Bytes(before.begin(), before.begin() + SENSOR_IMAGE_SIZE));
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), buffer.begin()));
    EXPECT_TRUE(std::equal(buffer.begin() + expected.size(), buffer.end(), before.begin() + expected.size()))
        << "bytes behind the result changed";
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
    EXPECT_EQ(std::vector<int>(full.end() - 3, full.end()), (std::vector<int>{352, 353, 355}));
    EXPECT_EQ(std::vector<int>(smallRows.begin(), smallRows.begin() + 9),
              (std::vector<int>{3, 5, 7, 9, 12, 14, 16, 18, 21}));
    EXPECT_EQ(std::vector<int>(miniRows.begin(), miniRows.begin() + 9),
              (std::vector<int>{75, 77, 79, 81, 84, 86, 88, 90, 92}));
}

// --- The rescaler -------------------------------------------------------------

Bytes Scaled(const Bytes& source, int sw, int sh, int tw, int th) {
    Bytes target(static_cast<std::size_t>(tw) * th, 0xAA);
    CUSB::ScaleImageBilinear(source.data(), target.data(), sw, sh, tw, th);
    return target;
}

TEST(ScaleImageBilinear, SquareToFullKeepsColumnsAndBlanksTheLastColumnAndRow) {
    const Bytes source = RandomBytes(256 * 256, 3);
    const Bytes target = Scaled(source, 256, 256, 256, 292);
    EXPECT_EQ(target, ReferenceScale(source.data(), 256, 256, 256, 292));
    for (int i = 0; i < 292; ++i) EXPECT_EQ(target[i * 256 + 255], 255) << "row " << i;
    for (int j = 0; j < 256; ++j) EXPECT_EQ(target[291 * 256 + j], 255) << "column " << j;
    // xStep 128: row 0 takes source row 0 column for column, unmixed.
    for (int j = 0; j < 255; ++j) EXPECT_EQ(target[j], source[j]);
}

TEST(ScaleImageBilinear, TruncatedTermsLoseOneBetweenTheExactRows) {
    const Bytes white = Scaled(Bytes(256 * 256, 255), 256, 256, 256, 292);
    for (int i = 0; i < 292; ++i) {
        const bool exactRow = i == 0 || i == 73 || i == 146 || i == 219 || i == 291;
        for (int j = 0; j < 256; ++j) {
            const int expected = (exactRow || j == 255) ? 255 : 254;
            ASSERT_EQ(white[i * 256 + j], expected) << "(" << i << ", " << j << ")";
        }
    }
    const Bytes grey = Scaled(Bytes(256 * 256, 100), 256, 256, 256, 292);
    for (int j = 0; j < 255; ++j) {
        EXPECT_EQ(grey[j], 100);
        EXPECT_EQ(grey[256 + j], 99);
        EXPECT_EQ(grey[512 + j], 100);
    }
}

TEST(ScaleImageBilinear, CroppedWindowLeavesTheLastTwoRowsBlank) {
    const Bytes source = RandomBytes(256 * 264, 4);
    const Bytes target = Scaled(source, 256, 264, 256, 292);
    EXPECT_EQ(target, ReferenceScale(source.data(), 256, 264, 256, 292));
    for (int j = 0; j < 256; ++j) EXPECT_EQ(target[290 * 256 + j] & target[291 * 256 + j], 255);
}

TEST(ScaleImageBilinear, ArbitrarySizesMatchTheFixedPointFormula) {
    const int sizes[][4] = {{100, 80, 37, 51}, {64, 64, 256, 292}, {300, 200, 128, 128}, {2, 2, 9, 9}};
    for (const auto& s : sizes) {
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
        Bytes target(static_cast<std::size_t>(s[2]) * s[3], 0);
        CUSB::ScaleImageBilinear(nullptr, target.data(), s[0], s[1], s[2], s[3]);
        EXPECT_EQ(target, Bytes(target.size(), 255)) << s[0] << "x" << s[1] << " -> " << s[2] << "x" << s[3];
    }
    CUSB::ScaleImageBilinear(nullptr, nullptr, 10, 10, 0, 5);  // nothing to write
}

// --- Orientation transforms ---------------------------------------------------------

TEST(Orientation, TransformsMatchTheirPixelFormulas) {
    const Bytes image = RandomBytes(7 * 3, 5);

    Bytes mirrored = image;
    detail::MirrorRows(mirrored.data(), 7, 3);
    EXPECT_EQ(mirrored, Mirrored(image, 7));
    EXPECT_EQ(mirrored[3], image[3]) << "the middle byte of an odd row stays";

    Bytes reversed = image;
    detail::ReverseInvert(reversed.data(), reversed.size());
    EXPECT_EQ(reversed, ReversedInverted(image));

    Bytes row(7);
    detail::MirrorInvertLine(image.data(), row.data(), 7);
    for (int j = 0; j < 7; ++j) EXPECT_EQ(row[6 - j], 255 - image[j]);

    Bytes packed(7);
    detail::PackNibblePairs(image.data(), packed.data(), 7);
    for (int k = 0; k < 7; ++k)
        EXPECT_EQ(packed[6 - k], 255 - (((image[2 * k + 1] * 16) & 0xFF) | image[2 * k])) << k;
}

// --- The large-frame decoder --------------------------------------------------------------

class LargeFrameDecoder : public ::testing::Test {
protected:
    Bytes frame = Bytes(LARGE_FRAME_SIZE, 0x11);
    void Mark(std::size_t at, const unsigned char (&mark)[8]) { std::memcpy(frame.data() + at, mark, 8); }
    std::size_t Locate(detail::LocateRule rule) { return detail::LocateImage(frame.data(), frame.size(), rule); }
};

TEST_F(LargeFrameDecoder, FirstReadSkipsPastTheFirstImageMarker) {
    Mark(0, GAP_LINE_MARK);
    Mark(LARGE_FRAME_LINE, IMAGE_LINE_MARK);
    Mark(LARGE_FRAME_LINE + 100, IMAGE_LINE_MARK);  // inside the skip: never seen
    const std::size_t target = LARGE_FRAME_LINE + detail::kLargeFrameSkip + 5;
    Mark(target, IMAGE_LINE_MARK);
    EXPECT_EQ(Locate(detail::LocateRule::FirstRead), target);
    EXPECT_EQ(Locate(detail::LocateRule::RepeatedRead), LARGE_FRAME_LINE);
}

TEST_F(LargeFrameDecoder, ImageMarkersBeforeAnyGapLineArePassedByteByByte) {
    Mark(0, IMAGE_LINE_MARK);
    Mark(3, GAP_LINE_MARK);
    Mark(3 + LARGE_FRAME_LINE + 2, IMAGE_LINE_MARK);
    EXPECT_EQ(Locate(detail::LocateRule::RepeatedRead), 3 + LARGE_FRAME_LINE + 2);

    Bytes noGap(LARGE_FRAME_SIZE, 0x11);
    std::memcpy(noGap.data() + 50, IMAGE_LINE_MARK, 8);
    EXPECT_EQ(detail::LocateImage(noGap.data(), noGap.size(), detail::LocateRule::RepeatedRead), detail::kNoStop);
}

TEST_F(LargeFrameDecoder, MarkerCutByTheFrameEndIsNotSeen) {
    Mark(0, GAP_LINE_MARK);
    std::memcpy(frame.data() + LARGE_FRAME_SIZE - 7, IMAGE_LINE_MARK, 7);
    EXPECT_EQ(Locate(detail::LocateRule::RepeatedRead), detail::kNoStop);
}

TEST_F(LargeFrameDecoder, AcceptsStopsUpTo1875584) {
    for (std::size_t stop : {std::size_t{1875584}, std::size_t{1875585}}) {
        frame.assign(LARGE_FRAME_SIZE, 0x11);
        Mark(0, GAP_LINE_MARK);
        Mark(stop, IMAGE_LINE_MARK);
        ASSERT_EQ(Locate(detail::LocateRule::RepeatedRead), stop);
        EXPECT_EQ(detail::AcceptStop(stop), stop == 1875584) << stop;
    }
}

TEST_F(LargeFrameDecoder, ExtractsBottomUpAndStopsAtTheFirstLineWithoutAMarker) {
    const std::size_t stop = 4000, width = 5, lines = 3;
    Mark(stop, IMAGE_LINE_MARK);
    for (std::size_t k = 0; k < width; ++k) frame[stop + 8 + 2 * k] = static_cast<std::uint8_t>(10 + k);
    Bytes image(lines * width, 0x77);
    detail::ExtractImage(frame.data(), frame.size(), stop, lines, width, image.data());
    for (std::size_t k = 0; k < width; ++k) EXPECT_EQ(image[2 * width + k], 255 - (10 + k));
    EXPECT_EQ(Bytes(image.begin(), image.begin() + 2 * width), Bytes(2 * width, 0x77)) << "only the bottom row";

    Mark(stop + LARGE_FRAME_LINE, IMAGE_LINE_MARK);
    Mark(stop + 2 * LARGE_FRAME_LINE, IMAGE_LINE_MARK);
    detail::ExtractImage(frame.data(), frame.size(), stop, lines, width, image.data());
    EXPECT_EQ(image[0], 255 - 0x11) << "the third line found is the top row";
}

TEST_F(LargeFrameDecoder, ExtractionStopsAtALineThatRunsPastTheFrame) {
    const std::size_t width = 854;
    const std::size_t last = 1572 * LARGE_FRAME_LINE;  // the frame's last line is 4 bytes short
    Mark(last - LARGE_FRAME_LINE, IMAGE_LINE_MARK);
    Mark(last, IMAGE_LINE_MARK);
    Bytes image(2 * width, 0x77);
    detail::ExtractImage(frame.data(), frame.size(), last - LARGE_FRAME_LINE, 2, width, image.data());
    EXPECT_EQ(image[width], 255 - 0x11);
    EXPECT_EQ(Bytes(image.begin(), image.begin() + width), Bytes(width, 0x77));
}

}  // namespace
}  // namespace fpcard::testing
