/*
 * Predicts the bytes a capture should deliver, so that tests can compare them with the real
 * result. The sensor's scene is taken at the size the module type reads, then run through the
 * plain Reference functions where that type needs pixel selection or rescaling. A second helper
 * reduces the requests sent to the capture requests.
 */
#include "support/ImagingCapture.h"

namespace fpcard::testing {
namespace {

bool OneOf(std::uint8_t type, std::initializer_list<int> codes) {
    for (int code : codes)
        if (type == code) return true;
    return false;
}

}  // namespace

std::optional<Bytes> ExpectedPicture(const emulator::SensorModel& sensor, CaptureOp op, std::uint8_t type,
                                     bool normalize) {
    const bool gpif = OneOf(type, {18, 19, 22, 23, 24, 25});
    switch (op) {
    case CaptureOp::Full: {
        if (gpif) return ReferenceFull(sensor.Scene(356, 292));
        if (type == 0 || type == 13 || (type >= 15 && type <= 17) || type >= 27) return std::nullopt;
        // Every staging type delivers 256 x 292 with the default geometry.
        const Bytes staged = sensor.Scene(256, 292);
        if (!normalize || type == 4 || type == 7) return staged;
        // Type 0 has already failed above, so this covers types 1 to 3, whose first 256 rows are
        // stretched to 292.
        if (type <= 3) return ReferenceScale(staged.data(), 256, 256, 256, 292);
        // 3584 bytes are 14 rows of 256, so rows 14 to 277 are stretched to 292.
        return ReferenceScale(staged.data() + 3584, 256, 264, 256, 292);
    }
    case CaptureOp::Mini: return gpif ? ReferenceMini(sensor.Scene(356, 292)) : sensor.Scene(64, 64);
    case CaptureOp::Small: return gpif ? ReferenceSmall(sensor.Scene(356, 292)) : sensor.Scene(128, 128);
    case CaptureOp::Ext:
        if (gpif) return sensor.Scene(356, 292);
        if (OneOf(type, {27, 30, 31})) return sensor.Scene(400, 480);
        return sensor.Scene(256, 292);
    }
    return std::nullopt;
}

std::vector<unsigned> ImagingCapture::CaptureRequests() const {
    std::vector<unsigned> requests;
    for (const SentRequest& sent : SentRequests())
        if (sent.request >= REQ_GET_IMAGE && sent.request <= REQ_GET_EXT_IMAGE) requests.push_back(sent.request);
    return requests;
}

}  // namespace fpcard::testing
