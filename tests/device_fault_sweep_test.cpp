// Every device operation with each of its platform calls failed in turn.

#include "support/EmulatedModule.h"
#include "support/FaultSweep.h"

namespace fpcard::testing {
namespace {

using emulator::CallKind;
using emulator::CallRecord;

void PlugNavik(emulator::Emulator& emu) { emu.AddModule(); }
CUSB Navik() { return CUSB(22); }
CUSB IdentifiedNavik() {
    CUSB device(22);
    unsigned char reply[4];
    device.Init(0, reply);
    return device;
}
// With an empty path the operation runs discovery first.
CUSB Undiscovered() { return CUSB(16); }

unsigned char scratch[512];

// The read-back of the second save variant, and its scratch buffer, do not
// decide its result.
bool ReadBack(const CallRecord& call) { return call.kind == CallKind::Read || call.kind == CallKind::Alloc; }
// A property buffer that is freed and reallocated: nothing to fail there
// but the enumeration end, which counts as a complete scan.
bool EnumerationEnd(const CallRecord& call) { return call.kind == CallKind::DeviceListEnum; }

const SweptOperation kDeviceOperations[] = {
    {"SetCtl", PlugNavik, [](CUSB& d) { return d.SetCtl(1, 2, 3, 4); }, Navik},
    {"GetCtl", PlugNavik, [](CUSB& d) { return d.GetCtl(scratch); }, Navik},
    {"Init0", PlugNavik, [](CUSB& d) { return d.Init(0, scratch); }, Navik},
    {"Init1", PlugNavik, [](CUSB& d) { return d.Init(1, scratch); }, Navik},
    {"SetLED", PlugNavik, [](CUSB& d) { return d.SetLED(true); }, Navik},
    {"SetLiveDetect", PlugNavik, [](CUSB& d) { return d.SetLiveDetect(false); }, Navik},
    {"GetUsbSpeed", PlugNavik, [](CUSB& d) { return d.GetUsbSpeed(scratch) == 1; }, IdentifiedNavik},
    {"DownLoadImage", PlugNavik, [](CUSB& d) { return d.DownLoadImage(scratch, 300); }, Navik},
    {"LoadSensorEEPROM", PlugNavik, [](CUSB& d) { return d.LoadSensorEEPROM(0, 64, scratch); }, Navik},
    {"SaveSensorEEPROM", PlugNavik, [](CUSB& d) { return d.SaveSensorEEPROM(scratch, 0, 64); }, Navik},
    {"LoadSensorEEPROM_02C", PlugNavik, [](CUSB& d) { return d.LoadSensorEEPROM_02C(0, 64, scratch); }, Navik},
    {"SaveSensorEEPROM_02C", PlugNavik, [](CUSB& d) { return d.SaveSensorEEPROM_02C(scratch, 0, 64); }, Navik,
     ReadBack},
    {"SetLEDWithDiscovery", PlugNavik, [](CUSB& d) { return d.SetLED(true); }, Undiscovered, EnumerationEnd},
};

class DeviceFaultSweep : public ::testing::TestWithParam<SweptOperation> {};

TEST_P(DeviceFaultSweep, EveryFailedCallIsReportedAndCleanedUp) { RunFaultSweep(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Operations, DeviceFaultSweep, ::testing::ValuesIn(kDeviceOperations),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace fpcard::testing
