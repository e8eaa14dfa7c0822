#pragma once

// Fixture for the capture tests: a default module (type 22, overlapped
// reads) whose sensor reports whatever type a test asks for, and the four
// capture operations behind one name.

#include "support/CaptureOps.h"
#include "support/EmulatedModule.h"
#include "support/ImagingReference.h"

#include <fpcard/emulator/Sensor.h>

#include <optional>
#include <string>

namespace fpcard::testing {


// What the capture delivers from the sensor's picture when the module
// reports `type` with its default geometry; nullopt when it fails.
std::optional<Bytes> ExpectedPicture(const emulator::SensorModel& sensor, CaptureOp op, std::uint8_t type,
                                     bool normalize);

class ImagingCapture : public EmulatedModule {
protected:
    emulator::ModuleModel& module = Plug(22);
    emulator::SensorModel& sensor = module.Sensor();
    CUSB device{22};
    // Roomy enough for every image; filled with a marker value.
    static constexpr std::uint8_t kUntouched = 0x3C;
    Bytes buffer = Bytes(EXT_IMAGE_MAX_SIZE, kUntouched);

    bool Capture(CaptureOp op) { return RunCapture(device, op, buffer.data()); }
    Bytes Delivered(std::size_t size) const { return Bytes(buffer.begin(), buffer.begin() + size); }
    bool Untouched() const { return buffer == Bytes(EXT_IMAGE_MAX_SIZE, kUntouched); }
    // Capture requests sent, in order.
    std::vector<unsigned> CaptureRequests() const;
};

}  // namespace fpcard::testing
