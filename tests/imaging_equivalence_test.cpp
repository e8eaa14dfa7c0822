// The vectorised transforms against their plain forms (support/
// ImagingReference): the same bytes for random inputs from fixed seeds and
// for the geometry edges, widths that do not fill a vector, the last row
// and column, odd sizes, and buffers exactly as large as the data, so that
// AddressSanitizer sees any read or write past them. Every test runs once
// per instruction set level (capped: scalar, SSE2, SSSE3, AVX2, as far as
// the processor goes). FPCARD_FUZZ_ITERATIONS multiplies the number of
// random cases.

#include <fpcard/CUSB.h>

#include "imaging/GpifFrame.h"
#include "imaging/LargeFrame.h"
#include "imaging/Orientation.h"
#include "imaging/Simd.h"
#include "support/ImagingReference.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>

namespace fpcard::testing {
namespace {

class ImagingEquivalence : public ::testing::TestWithParam<detail::VectorLevel> {
protected:
    void SetUp() override { detail::CapVectors(GetParam()); }
    void TearDown() override { detail::CapVectors(detail::VectorLevel::Avx2); }
};

// Random cases per test: a few hundred by default, more for the fuzz run.
int Cases(int base) {
    const char* text = std::getenv("FPCARD_FUZZ_ITERATIONS");
    const int scale = text != nullptr ? std::atoi(text) / 1000 : 0;
    return base * (scale > 1 ? scale : 1);
}

// Random bytes with runs of a few chosen values, so that zero, 255 and
// marker bytes meet the vector code in long stretches as well.
Bytes MixedBytes(std::size_t size, std::mt19937& rng) {
    Bytes bytes(size);
    const std::uint8_t favourites[] = {0x00, 0xFF, 0xAB, 0xB6};
    for (std::size_t i = 0; i < size;) {
        const std::size_t run = std::min<std::size_t>(size - i, 1 + rng() % 40);
        const bool plain = rng() % 2 == 0;
        const std::uint8_t value = favourites[rng() % 4];
        for (std::size_t k = 0; k < run; ++k, ++i) bytes[i] = plain ? static_cast<std::uint8_t>(rng()) : value;
    }
    return bytes;
}

TEST_P(ImagingEquivalence, GpifUnpackingMatchesThePlainFormOnTheWholeFrame) {
    std::mt19937 rng(1);
    for (int n = 0; n < Cases(8); ++n) {
        const Bytes raw = n % 2 == 0 ? RandomBytes(GPIF_FRAME_SIZE, rng()) : MixedBytes(GPIF_FRAME_SIZE, rng);
        Bytes expected = raw;
        PlainUnpackGpifFrame(expected.data());
        Bytes frame = raw;
        detail::UnpackGpifFrame(frame.data());
        ASSERT_EQ(frame, expected) << "frame " << n;
        detail::UnpackGpifFrame(frame.data());  // the second half is only read
        ASSERT_EQ(frame, expected) << "frame " << n << " unpacked twice";
    }
}

TEST_P(ImagingEquivalence, SelectionsMatchThePlainFormAndReadOnlyTheSensorImage) {
    struct Case {
        bool (CUSB::*format)(unsigned char*);
        Bytes (*reference)(const Bytes&);
    };
    const Case cases[] = {{&CUSB::FormatRealImage, ReferenceFull},
                          {&CUSB::FormatSmallImage, ReferenceSmall},
                          {&CUSB::FormatMiniImage, ReferenceMini}};
    std::mt19937 rng(2);
    CUSB device(0);
    for (int n = 0; n < Cases(20); ++n) {
        // Exactly the sensor image: nothing behind it may be read.
        const Bytes sensor = n % 2 == 0 ? RandomBytes(SENSOR_IMAGE_SIZE, rng()) : MixedBytes(SENSOR_IMAGE_SIZE, rng);
        for (const Case& c : cases) {
            Bytes buffer = sensor;
            ASSERT_TRUE((device.*c.format)(buffer.data()));
            const Bytes expected = c.reference(sensor);
            ASSERT_TRUE(std::equal(expected.begin(), expected.end(), buffer.begin())) << "image " << n;
            ASSERT_TRUE(std::equal(buffer.begin() + expected.size(), buffer.end(), sensor.begin() + expected.size()))
                << "image " << n << ": bytes behind the result changed";
        }
    }
}

void ExpectScaledLikeReference(const Bytes& source, int sw, int sh, int tw, int th) {
    Bytes target(static_cast<std::size_t>(tw) * th, 0xAA);
    CUSB::ScaleImageBilinear(source.data(), target.data(), sw, sh, tw, th);
    ASSERT_EQ(target, ReferenceScale(source.data(), sw, sh, tw, th))
        << sw << "x" << sh << " -> " << tw << "x" << th;
}

TEST_P(ImagingEquivalence, RescalerMatchesTheFixedPointFormulaOnEdgeGeometries) {
    // {source width, source height, target width, target height}: the two
    // real geometries, widths around the vector sizes, odd sizes, a single
    // row or column to blend, up- and down-scaling, and targets wider than
    // one column table.
    const int sizes[][4] = {{256, 264, 256, 292}, {256, 256, 256, 292}, {255, 255, 255, 292}, {257, 100, 257, 101},
                            {17, 9, 17, 33},      {15, 15, 31, 7},      {2, 2, 3, 3},        {3, 2, 1, 1},
                            {2, 300, 16, 16},     {300, 2, 16, 16},     {256, 280, 160, 200}, {200, 240, 256, 292},
                            {64, 48, 1100, 9},    {1030, 5, 1030, 7},   {129, 129, 2, 129},  {255, 1, 255, 10}};
    std::mt19937 rng(3);
    for (const auto& s : sizes) {
        ExpectScaledLikeReference(RandomBytes(static_cast<std::size_t>(s[0]) * s[1], rng()), s[0], s[1], s[2], s[3]);
        // All 255: the separately truncated terms give the 254/255 pattern.
        ExpectScaledLikeReference(Bytes(static_cast<std::size_t>(s[0]) * s[1], 255), s[0], s[1], s[2], s[3]);
    }
}

TEST_P(ImagingEquivalence, RescalerMatchesTheFixedPointFormulaOnRandomGeometries) {
    std::mt19937 rng(4);
    for (int n = 0; n < Cases(300); ++n) {
        const int sw = 1 + static_cast<int>(rng() % 70), sh = 1 + static_cast<int>(rng() % 70);
        // Mostly the same width (no horizontal fraction), else any.
        const int tw = n % 3 == 0 ? sw : 1 + static_cast<int>(rng() % 140);
        const int th = 1 + static_cast<int>(rng() % 140);
        const Bytes source = n % 2 == 0 ? RandomBytes(static_cast<std::size_t>(sw) * sh, rng())
                                        : MixedBytes(static_cast<std::size_t>(sw) * sh, rng);
        ExpectScaledLikeReference(source, sw, sh, tw, th);
    }
}

TEST_P(ImagingEquivalence, OrientationTransformsMatchThePlainForms) {
    std::mt19937 rng(5);
    for (int n = 0; n < Cases(300); ++n) {
        // Lengths below, at and around the vector size, and whole rows.
        const std::size_t length = n < 70 ? static_cast<std::size_t>(n) : 1 + rng() % 600;
        const std::size_t rows = 1 + rng() % 4;
        const Bytes image = RandomBytes(length * rows, rng());

        Bytes mirrored = image;
        detail::MirrorRows(mirrored.data(), length, rows);
        if (length > 0) {
            ASSERT_EQ(mirrored, Mirrored(image, static_cast<int>(length))) << "length " << length;
        }

        Bytes reversed = image;
        detail::ReverseInvert(reversed.data(), reversed.size());
        ASSERT_EQ(reversed, ReversedInverted(image)) << "size " << image.size();

        Bytes row(length), expected(length);
        detail::MirrorInvertLine(image.data(), row.data(), length);
        PlainMirrorInvertLine(image.data(), expected.data(), length);
        ASSERT_EQ(row, expected) << "length " << length;

        const Bytes line = RandomBytes(2 * length, rng());
        detail::PackNibblePairs(line.data(), row.data(), length);
        PlainPackNibblePairs(line.data(), expected.data(), length);
        ASSERT_EQ(row, expected) << "length " << length;
    }
}

// A frame of `size` bytes of a filler, or noise, with markers and marker
// fragments at random places (odd and even, against the end).
Bytes MarkerFrame(std::size_t size, std::mt19937& rng) {
    Bytes frame;
    switch (rng() % 4) {
    case 0: frame = Bytes(size, 0x00); break;  // what a short read leaves
    case 1: frame = Bytes(size, 0xFF); break;
    case 2: frame = MixedBytes(size, rng); break;
    default: frame = RandomBytes(size, rng()); break;
    }
    const int placed = static_cast<int>(rng() % 12);
    for (int m = 0; m < placed && size >= 8; ++m) {
        const bool nearEnd = rng() % 4 == 0;
        const std::size_t at = nearEnd ? size - 8 - rng() % std::min<std::size_t>(size - 7, 20) : rng() % (size - 7);
        const std::uint8_t* mark = rng() % 2 == 0 ? GAP_LINE_MARK : IMAGE_LINE_MARK;
        // Whole markers mostly; sometimes only a prefix (a near miss).
        const std::size_t length = rng() % 5 == 0 ? 1 + rng() % 7 : 8;
        std::memcpy(frame.data() + at, mark, length);
    }
    // A marker cut off by the end of the frame.
    if (size >= 7 && rng() % 3 == 0) std::memcpy(frame.data() + size - 7, IMAGE_LINE_MARK, 7);
    return frame;
}

TEST_P(ImagingEquivalence, LocatorFindsWhatTheBytewiseScanFinds) {
    std::mt19937 rng(6);
    for (int n = 0; n < Cases(600); ++n) {
        const std::size_t size = rng() % 4000;
        const Bytes frame = MarkerFrame(size, rng);
        for (bool repeated : {false, true}) {
            const auto rule = repeated ? detail::LocateRule::RepeatedRead : detail::LocateRule::FirstRead;
            ASSERT_EQ(detail::LocateImage(frame.data(), frame.size(), rule),
                      PlainLocateImage(frame.data(), frame.size(), repeated))
                << "frame " << n << " of " << size << " bytes, repeated " << repeated;
        }
    }
}

TEST_P(ImagingEquivalence, LocatorOnWholeLargeFrames) {
    std::mt19937 rng(7);
    for (int n = 0; n < Cases(6); ++n) {
        Bytes frame = MarkerFrame(LARGE_FRAME_SIZE, rng);
        // Lines as a module streams them, at an odd offset now and then.
        const std::size_t shift = rng() % 3;
        for (std::size_t line = 0; line < 1400; ++line) {
            const std::uint8_t* mark = (line == 1 || line >= 525 + rng() % 5) ? IMAGE_LINE_MARK : GAP_LINE_MARK;
            if (rng() % 50 != 0) std::memcpy(frame.data() + shift + line * LARGE_FRAME_LINE, mark, 8);
        }
        for (bool repeated : {false, true}) {
            const auto rule = repeated ? detail::LocateRule::RepeatedRead : detail::LocateRule::FirstRead;
            ASSERT_EQ(detail::LocateImage(frame.data(), frame.size(), rule),
                      PlainLocateImage(frame.data(), frame.size(), repeated))
                << "frame " << n << ", repeated " << repeated;
        }
    }
}

TEST_P(ImagingEquivalence, ExtractionMatchesThePlainForm) {
    std::mt19937 rng(8);
    for (int n = 0; n < Cases(200); ++n) {
        const std::size_t width = 1 + rng() % detail::kLargeFrameMaxWidth;
        const std::size_t lines = 1 + rng() % 12;
        const std::size_t size = 8 + rng() % (LARGE_FRAME_LINE * (lines + 1));
        Bytes frame = RandomBytes(size, rng());
        const std::size_t stop = rng() % 64;
        for (std::size_t line = 0; line < lines; ++line) {
            const std::size_t at = stop + line * LARGE_FRAME_LINE;
            if (at + 8 <= size && rng() % 8 != 0) std::memcpy(frame.data() + at, IMAGE_LINE_MARK, 8);
        }
        Bytes target(width * lines, 0x5A), expected(width * lines, 0x5A);
        detail::ExtractImage(frame.data(), frame.size(), stop, lines, width, target.data());
        PlainExtractImage(frame.data(), frame.size(), stop, lines, width, expected.data());
        ASSERT_EQ(target, expected) << "width " << width << ", lines " << lines << ", frame " << size;
    }
}

std::string LevelName(const ::testing::TestParamInfo<detail::VectorLevel>& info) {
    static const char* const kNames[] = {"Scalar", "Sse2", "Ssse3", "Avx2"};
    return kNames[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Levels, ImagingEquivalence,
                         ::testing::Values(detail::VectorLevel::Scalar, detail::VectorLevel::Sse2,
                                           detail::VectorLevel::Ssse3, detail::VectorLevel::Avx2),
                         LevelName);

}  // namespace
}  // namespace fpcard::testing
