// The sensor's own picture: a loop-type ridge pattern on a finger-shaped
// patch. Ridges follow the level lines of a phase field: near-circular
// arcs above the core, stretched into a loop below it, bent a little by a
// smooth warp; each ridge ending or fork is a point around which the phase
// winds once. Everything is drawn from the seed.

#include <fpcard/emulator/Sensor.h>

#include "SensorNoise.h"

#include <algorithm>
#include <cmath>

namespace fpcard::emulator {
namespace {

constexpr double kPi = 3.14159265358979323846;

struct Minutia {
    double x, y, winding;
};

struct FingerShape {
    double coreX, coreY;         // in units of the shorter side, from the centre
    double ridgesPerSide;        // ridges across the shorter side
    double loopStretch;          // how far the loop reaches down
    double warpAmplitude, warpFrequency, warpPhaseX, warpPhaseY;
    double tilt;
    std::vector<Minutia> minutiae;
};

FingerShape ShapeFor(std::uint32_t seed) {
    SensorNoise noise(0xF1E6E5ull * (seed + 1));
    FingerShape shape;
    shape.coreX = noise.Range(-0.08, 0.08);
    shape.coreY = noise.Range(-0.15, 0.0);
    shape.ridgesPerSide = noise.Range(32.0, 38.0);
    shape.loopStretch = noise.Range(0.30, 0.45);
    shape.warpAmplitude = noise.Range(0.015, 0.03);
    shape.warpFrequency = noise.Range(1.2, 2.2);
    shape.warpPhaseX = noise.Range(0, 2 * kPi);
    shape.warpPhaseY = noise.Range(0, 2 * kPi);
    shape.tilt = noise.Range(-0.2, 0.2);
    const int count = 6 + static_cast<int>(noise.Unit() * 5);
    for (int i = 0; i < count; ++i)
        shape.minutiae.push_back({noise.Range(-0.4, 0.4), noise.Range(-0.45, 0.45), noise.Unit() < 0.5 ? 1.0 : -1.0});
    return shape;
}

// The phase at (u, v), coordinates in units of the shorter side.
double Phase(const FingerShape& s, double u, double v) {
    const double cu = std::cos(s.tilt), su = std::sin(s.tilt);
    double x = cu * u - su * v, y = su * u + cu * v;
    x += s.warpAmplitude * std::sin(2 * kPi * s.warpFrequency * y + s.warpPhaseX);
    y += s.warpAmplitude * std::sin(2 * kPi * s.warpFrequency * x + s.warpPhaseY);
    const double dx = x - s.coreX, dy = y - s.coreY;
    const double stretchedY = dy < 0 ? dy : dy * s.loopStretch;
    double phase = 2 * kPi * s.ridgesPerSide * std::sqrt(dx * dx + stretchedY * stretchedY);
    for (const Minutia& m : s.minutiae) phase += m.winding * std::atan2(y - m.y, x - m.x);
    return phase;
}

// 1 on the finger, 0 off it, with a soft rim.
double FingerMask(double u, double v, double aspect) {
    const double rx = 0.46 * aspect, ry = 0.56;
    const double d = std::sqrt((u / rx) * (u / rx) + ((v - 0.06) / ry) * ((v - 0.06) / ry));
    return std::clamp((1.0 - d) / 0.08, 0.0, 1.0);
}

}  // namespace

std::vector<std::uint8_t> SensorModel::SyntheticFingerprint(std::uint32_t seed, int width, int height) {
    if (width <= 0 || height <= 0) return {};
    const FingerShape shape = ShapeFor(seed);
    SensorNoise grain(0x5EED0000ull + seed);
    const double side = std::min(width, height);
    const double aspect = width / side;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double u = (x + 0.5 - width / 2.0) / side;
            const double v = (y + 0.5 - height / 2.0) / side;
            const double ridge = 0.5 + 0.5 * std::cos(Phase(shape, u, v));
            const double mask = FingerMask(u, v, aspect);
            const double grey = 238.0 - 190.0 * mask * ridge * ridge + grain.Range(-7.0, 7.0);
            pixels[static_cast<std::size_t>(y) * width + x] = static_cast<std::uint8_t>(std::clamp(grey, 0.0, 255.0));
        }
    }
    return pixels;
}

}  // namespace fpcard::emulator
