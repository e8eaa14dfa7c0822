// Every capture, along each read path that matters, with each of its
// platform calls failed in turn.

#include "support/FaultSweep.h"
#include "support/ImagingCapture.h"

namespace fpcard::testing {
namespace {

// Shared by the captures of this sweep and not cleared between them, so its content says nothing
// about the latest run. Having static storage, it is reachable from the run lambda without a
// capture.
unsigned char image[EXT_IMAGE_MAX_SIZE];

// One row of the table below. The members after type have defaults, but rows are filled in order,
// so a row that sets blank has to spell out normalize first, as in 22, false, true.
struct SweptPath {
    const char* name;
    CaptureOp op;
    std::uint8_t type;
    bool normalize = false;
    bool blank = false;
    emulator::LargeFramePlacement placement = emulator::LargeFramePlacement::Accepted;
    // A small geometry for the paths that read row by row: the same calls, fewer of them.
    std::uint8_t widthUnits = 8, heightUnits = 4;
};

// Turns a row into callbacks that own copies of what they use, so the operation holds no reference
// to the row.
SweptOperation Swept(const SweptPath& path) {
    SweptOperation operation;
    operation.name = path.name;
    operation.arrange = [path](emulator::Emulator& emu) {
        emulator::SensorModel& sensor = emu.AddModule().Sensor();
        sensor.SetReportedType(path.type);
        sensor.SetBlank(path.blank);
        sensor.SetLargeFramePlacement(path.placement);
        // Types 27 and 31 keep the geometry the sensor model starts with; widthUnits and
        // heightUnits in such a row have no effect.
        if (path.type != 27 && path.type != 31) sensor.SetGeometry(path.widthUnits, path.heightUnits);
    };
    operation.run = [op = path.op](CUSB& device) { return RunCapture(device, op, image); };
    // The first argument stays 22 whatever type the sensor reports: the GetImageReversed row, for
    // example, reports 3.
    operation.makeDevice = [normalize = path.normalize] { return CUSB(22, normalize); };
    return operation;
}

// The names become test name suffixes, so GoogleTest needs them unique and limited to letters,
// digits and underscores.
const SweptPath kPaths[] = {
    {"GetImageGpif", CaptureOp::Full, 22},
    {"GetImageRowPairs", CaptureOp::Full, 5, true},
    {"GetImageReversed", CaptureOp::Full, 3},
    {"GetImageLines", CaptureOp::Full, 2, true},
    {"GetImageTwoHalves", CaptureOp::Full, 14},
    {"GetImageFinished", CaptureOp::Full, 26, true},
    {"GetImageBlank", CaptureOp::Full, 22, false, true},
    {"GetMiniImageGpif", CaptureOp::Mini, 24},
    {"GetMiniImageFinished", CaptureOp::Mini, 20},
    {"GetMiniImageOneRead", CaptureOp::Mini, 14},
    {"GetMiniImageBlocks", CaptureOp::Mini, 2},
    {"GetSmallImageGpif", CaptureOp::Small, 19},
    {"GetSmallImageFinished", CaptureOp::Small, 26},
    {"GetSmallImageBlocks", CaptureOp::Small, 8},
    {"GetExtImageGpif", CaptureOp::Ext, 18},
    {"GetExtImageNibbles", CaptureOp::Ext, 2},
    {"GetExtImageRows", CaptureOp::Ext, 12},
    {"GetExtImageLargeFrame", CaptureOp::Ext, 27},
    {"GetExtImageLargeFrameRepeated", CaptureOp::Ext, 31, false, false,
     emulator::LargeFramePlacement::RejectedFirst},
    {"GetExtImageBlank", CaptureOp::Ext, 30, false, true},
};

std::vector<SweptOperation> Operations() {
    std::vector<SweptOperation> operations;
    for (const SweptPath& path : kPaths) operations.push_back(Swept(path));
    return operations;
}

class ImagingFaultSweep : public ::testing::TestWithParam<SweptOperation> {};

TEST_P(ImagingFaultSweep, EveryFailedCallIsReportedAndCleanedUp) { RunFaultSweep(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Captures, ImagingFaultSweep, ::testing::ValuesIn(Operations()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace fpcard::testing
