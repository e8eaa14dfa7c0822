// Speed of the image computations a capture runs after its reads: GPIF
// unpacking, the three selections, the rescaler and the large-frame
// locator.

#include <fpcard/CUSB.h>

#include "imaging/GpifFrame.h"
#include "imaging/LargeFrame.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

std::vector<unsigned char> Noise(std::size_t size) {
    std::vector<unsigned char> bytes(size);
    unsigned int state = 12345;
    for (auto& b : bytes) b = static_cast<unsigned char>((state = state * 1103515245u + 12345u) >> 24);
    return bytes;
}

void UnpackGpifFrame(benchmark::State& state) {
    std::vector<unsigned char> frame = Noise(GPIF_FRAME_SIZE);
    std::vector<unsigned char> work(GPIF_HALF_SIZE);
    for (auto _ : state) {
        fpcard::detail::UnpackGpifFrame(frame.data(), work.data());
        benchmark::DoNotOptimize(frame.data());
    }
}
BENCHMARK(UnpackGpifFrame);

template <bool (CUSB::*Format)(unsigned char*)>
void Selection(benchmark::State& state) {
    std::vector<unsigned char> buffer = Noise(GPIF_FRAME_SIZE);
    CUSB device(0);
    for (auto _ : state) {
        benchmark::DoNotOptimize((device.*Format)(buffer.data()));
    }
}
BENCHMARK(Selection<&CUSB::FormatRealImage>)->Name("FormatRealImage");
BENCHMARK(Selection<&CUSB::FormatSmallImage>)->Name("FormatSmallImage");
BENCHMARK(Selection<&CUSB::FormatMiniImage>)->Name("FormatMiniImage");

void ScaleImageBilinear(benchmark::State& state) {
    const int sourceHeight = static_cast<int>(state.range(0));
    const std::vector<unsigned char> source = Noise(256 * static_cast<std::size_t>(sourceHeight));
    std::vector<unsigned char> target(FULL_IMAGE_SIZE);
    for (auto _ : state) {
        CUSB::ScaleImageBilinear(source.data(), target.data(), 256, sourceHeight, 256, 292);
        benchmark::DoNotOptimize(target.data());
    }
}
BENCHMARK(ScaleImageBilinear)->Arg(256)->Arg(264);

// The worst frame the locator meets: no markers at all, scanned byte by byte.
void LocateLargeFrame(benchmark::State& state) {
    std::vector<unsigned char> frame(LARGE_FRAME_SIZE, 0x11);
    const bool marked = state.range(0) != 0;
    if (marked) {  // gap lines up to the image at line 525, as a module streams it
        for (std::size_t line = 0; line < 525; ++line)
            std::memcpy(frame.data() + line * LARGE_FRAME_LINE, line == 1 ? IMAGE_LINE_MARK : GAP_LINE_MARK, 8);
        std::memcpy(frame.data() + 525 * LARGE_FRAME_LINE, IMAGE_LINE_MARK, 8);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(
            fpcard::detail::LocateImage(frame.data(), frame.size(), fpcard::detail::LocateRule::FirstRead));
}
BENCHMARK(LocateLargeFrame)->Arg(0)->Arg(1);

}  // namespace
