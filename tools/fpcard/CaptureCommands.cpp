// fpcard capture: fingerprint images to PNG or PGM files.

#include "Capture.h"
#include "Commands.h"
#include "ImageFile.h"
#include "Invocation.h"
#include "Progress.h"
#include "ToolError.h"

#include <cstdio>
#include <string>
#include <vector>

namespace fpcard::tool {
namespace {

constexpr std::uint64_t kMostImages = 100000;

// "finger.png" with --count 12 gives "finger-01.png" to "finger-12.png".
std::string NumberedPath(const std::string& path, std::uint64_t index, std::uint64_t count) {
    if (count == 1) return path;
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t dot = path.find_last_of('.');
    const std::size_t cut = (dot == std::string::npos || (slash != std::string::npos && dot < slash)) ? path.size() : dot;
    const std::string digits = std::to_string(count);
    std::string number = std::to_string(index);
    number.insert(0, digits.size() - number.size(), '0');
    return path.substr(0, cut) + "-" + number + path.substr(cut);
}

void RunCapture(Invocation& invocation) {
    const Arguments& args = invocation.Args();
    const ImageSize size = ParseImageSize(args.Find("size").value_or("full"));
    const std::string out = args.Required("out");
    const std::uint64_t count = args.UnsignedOr("count", kMostImages, 1);
    if (count == 0) UsageError("--count must be at least 1");
    const bool normalize = args.Has("normalize");
    if (normalize && size != ImageSize::Full) UsageError("--normalize applies to the full image only");

    CUSB& device = invocation.Module(false, normalize).Device();
    if (count == 1) {
        const CapturedImage captured = CaptureImage(device, size);
        WriteImageFile(out, captured.image);
        std::printf("%s %s image %u x %u%s\n", out.c_str(), ImageSizeName(size), captured.image.width,
                    captured.image.height, captured.blank ? ": blank, the module saw no finger" : "");
        return;
    }
    // A series: the progress line while it runs, a summary at the end.
    std::vector<std::string> blanks;
    {
        ProgressLine progress("capturing", count, "images");
        for (std::uint64_t index = 1; index <= count; ++index) {
            const std::string path = NumberedPath(out, index, count);
            const CapturedImage captured = CaptureImage(device, size);
            WriteImageFile(path, captured.image);
            if (captured.blank) blanks.push_back(path);
            progress.Update(index);
        }
    }
    std::printf("captured %llu %s images: %s to %s\n", static_cast<unsigned long long>(count), ImageSizeName(size),
                NumberedPath(out, 1, count).c_str(), NumberedPath(out, count, count).c_str());
    for (const std::string& path : blanks) std::printf("%s: blank, the module saw no finger\n", path.c_str());
}

}  // namespace

Command CaptureCommand() {
    return Leaf("capture", "--out FILE [--size full|small|mini|ext] [--normalize] [--count N]",
                "capture fingerprint images to PNG or PGM files",
                "Captures a fingerprint image and writes it to FILE: PNG (8-bit grey), or binary PGM when FILE ends\n"
                "in .pgm. The sizes: full (256 x 292, or the module's own rows on first-generation models), small\n"
                "(128 x 128), mini (64 x 64) and ext (the module's own geometry, unscaled). A blank image (no finger\n"
                "on the sensor) is written and reported as such. With --count N, N images are captured in a row into\n"
                "files numbered after FILE (finger-01.png ... finger-20.png for --count 20), with a progress line on\n"
                "a terminal.",
                RunCapture,
                {{"out", ValueKind::Required, "FILE", "the image file (.png, or .pgm for PGM)"},
                 {"size", ValueKind::Required, "full|small|mini|ext", "which image (default full)"},
                 {"normalize", ValueKind::None, "", "rescale first-generation full images to 256 x 292"},
                 {"count", ValueKind::Required, "N", "capture N images in a row (default 1)"}});
}

}  // namespace fpcard::tool
