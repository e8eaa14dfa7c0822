#pragma once

// A fingerprint image as the application layer delivers it: its geometry
// and its pixels (8-bit grey, row-major, rows back to back, 255 = white).

#include <cstdint>
#include <vector>

namespace fpcard {

enum class ImageSize {
    Full,   // 256 x 292 (first-generation models: their own rows unless normalised)
    Small,  // 128 x 128
    Mini,   // 64 x 64
    Ext,    // the module's own geometry, unscaled
};

struct Image {
    ImageSize size = ImageSize::Full;
    unsigned width = 0;
    unsigned height = 0;
    std::vector<std::uint8_t> pixels;  // width x height bytes
    // The module saw no finger: the pixels are all 255.
    bool blank = false;
    // The type code the module put into the capture's status word.
    std::uint8_t reportedType = 0;
};

struct CaptureOptions {
    // First-generation full images: rescale to 256 x 292.
    bool normalize = false;
    // Wait for a finger: capture again while the image is blank, for at
    // most this many milliseconds (0: one capture). A capture that is still
    // blank at the end is returned as it is, with `blank` set.
    unsigned waitMs = 0;
    // The pause between two captures while waiting.
    unsigned pollIntervalMs = 200;
};

}  // namespace fpcard
