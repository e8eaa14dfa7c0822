// The image and output-file writers, on a synthetic image: the PNG reads
// back pixel for pixel, the PGM has its header, and an output that is not
// committed leaves neither a partial file nor a temporary one behind.

#include "Files.h"
#include "ImageFile.h"
#include "ToolError.h"
#include "ToolRunner.h"

#include <png.h>

#include <gtest/gtest.h>

#include <string>

namespace fpcard::tool {
namespace {

using testing::ToolTest;

class ImageFiles : public ToolTest {};

GreyImage Gradient(unsigned width, unsigned height) {
    GreyImage image;
    image.width = width;
    image.height = height;
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x) image.pixels.push_back(static_cast<std::uint8_t>((x * 7 + y * 3) & 0xFF));
    return image;
}

TEST_F(ImageFiles, PngReadsBackAsTheSameGreyImage) {
    const GreyImage image = Gradient(37, 19);
    WriteImageFile(Path("finger.png"), image);

    png_image header{};
    header.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&header, Path("finger.png").c_str()));
    EXPECT_EQ(header.format, static_cast<png_uint_32>(PNG_FORMAT_GRAY));
    png_image_free(&header);

    testing::PngImage read;
    ASSERT_TRUE(testing::ReadPng(Path("finger.png"), read));
    EXPECT_EQ(read.width, 37u);
    EXPECT_EQ(read.height, 19u);
    EXPECT_EQ(read.pixels, image.pixels);
    EXPECT_EQ(Files(), std::vector<std::string>{"finger.png"});
}

TEST_F(ImageFiles, PgmByItsExtensionInAnyCase) {
    const GreyImage image = Gradient(4, 2);
    WriteImageFile(Path("finger.PGM"), image);
    const std::vector<std::uint8_t> bytes = ReadFile("finger.PGM");
    const std::string header = "P5\n4 2\n255\n";
    ASSERT_EQ(bytes.size(), header.size() + 8);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + header.size()), header);
    EXPECT_TRUE(std::equal(image.pixels.begin(), image.pixels.end(), bytes.begin() + header.size()));
    EXPECT_EQ(FormatForPath("a.pgm.png"), ImageFormat::Png);
}

TEST_F(ImageFiles, OutputNotCommittedLeavesTheOldFileAndNoTemporary) {
    WriteText("card.mfd", "old content");
    {
        AtomicOutput output(Path("card.mfd"));
        output.Write("partial", 7);
    }
    EXPECT_EQ(Files(), std::vector<std::string>{"card.mfd"});
    const std::vector<std::uint8_t> bytes = ReadFile("card.mfd");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "old content");
}

TEST_F(ImageFiles, WritingIntoAMissingFolderFailsWithItsName) {
    try {
        WriteImageFile(Path("missing/finger.png"), Gradient(2, 2));
        ADD_FAILURE() << "no failure";
    } catch (const ToolError& error) {
        EXPECT_EQ(error.ExitCode(), kExitFailure);
        EXPECT_NE(std::string(error.what()).find("cannot write " + Path("missing/finger.png")), std::string::npos);
    }
    EXPECT_TRUE(Files().empty());
}

}  // namespace
}  // namespace fpcard::tool
