// Vendor requests: the request block, Init, the control switches and the
// USB speed query.

#include "support/EmulatedModule.h"

#include <array>

namespace fpcard::testing {
namespace {

using emulator::CallKind;
using emulator::RequestFault;

// Drives the vendor requests of CUSB against an emulated module and checks the bytes sent, the
// answers copied back and the state kept. Init(0) asks the module to identify itself and stores
// its type and protocol level; GetUsbSpeed depends on that state and refuses to run without it.
// Several operations use the caller's four-byte buffer in both directions: its content goes out in
// the request and the answer replaces it. A refused request must leave both the buffer and any
// earlier identification as they were.
class Requests : public EmulatedModule {};

TEST_F(Requests, BlockCarriesValueIndexLengthAndData) {
    Plug(22);
    CUSB device(22);
    emu.ResetLog();
    ASSERT_TRUE(device.SetCtl(1, 2, 3, 4));
    const auto controls = Calls(CallKind::Control);
    ASSERT_EQ(controls.size(), 2u);
    // Two bytes for request type and code, then little-endian fields: value 0x0201 from arguments
    // 1 and 2, index 0x0403 from 3 and 4, length 4 in two bytes, and data 4 in four bytes.
    const std::vector<std::uint8_t> expected{0xC0, 0xC0, 0x01, 0x02, 0x03, 0x04, 0x04, 0x00, 0x04, 0x00, 0x00, 0x00};
    EXPECT_EQ(controls[1].code, IOCTL_VENDOR_REQUEST);
    EXPECT_EQ(controls[1].input, expected);
    EXPECT_EQ(controls[1].size, 12u);
    EXPECT_TRUE(LeftNothingOpen(device, emu));
}

TEST_F(Requests, CaptureCodesCarryRequestDataAndOthersCarryFour) {
    Plug(22);
    CUSB device(22);
    device.overlappedRead = 0;
    // USBVendorCmd is called directly here, so the test has to open and close the device itself,
    // which the complete operations do on their own.
    ASSERT_TRUE(device.USBOn());
    device.requestData = 0xA5A5A5A5u;
    // Codes 0xC0 to 0xC5 go out with 4 before the capture codes are reached, so the check below
    // also shows that sending 4 does not overwrite requestData.
    for (unsigned code = 0xC0; code <= 0xD5; ++code)
        device.USBVendorCmd(0xC0, static_cast<unsigned char>(code), 0, 0);
    device.USBOff();
    for (const auto& sent : SentRequests()) {
        const bool capture = sent.request >= 0xC6 && sent.request <= 0xC9;
        EXPECT_EQ(sent.data, capture ? 0xA5A5A5A5u : 4u) << std::hex << sent.request;
    }
}

TEST_F(Requests, GetCtlSendsTheBufferAndTakesTheAnswer) {
    auto& module = Plug(22);
    module.ControlValues() = {9, 8, 7, 6};
    CUSB device(22);
    unsigned char control[4] = {1, 2, 3, 4};
    emu.ResetLog();
    ASSERT_TRUE(device.GetCtl(control));
    ASSERT_EQ(SentRequests().size(), 1u);
    // The buffer goes out as two little-endian words: bytes 1 and 2 become 0x0201, bytes 3 and 4
    // become 0x0403.
    EXPECT_EQ(SentRequests()[0].value, 0x0201u);
    EXPECT_EQ(SentRequests()[0].index, 0x0403u);
    EXPECT_EQ(std::vector<unsigned char>(control, control + 4), (std::vector<unsigned char>{9, 8, 7, 6}));
}

TEST_F(Requests, SwitchesReachTheModule) {
    auto& module = Plug(22);
    CUSB device(22);
    ASSERT_TRUE(device.SetLED(true));
    ASSERT_TRUE(device.SetLiveDetect(true));
    EXPECT_TRUE(module.LedOn());
    EXPECT_TRUE(module.LiveDetectOn());
    ASSERT_TRUE(device.SetLED(false));
    EXPECT_FALSE(module.LedOn());
    EXPECT_EQ(module.Requests().back().value, 0);
}

// Every single-request operation reports a refused request (answer 0 or a
// stall) as failure, leaves the caller's buffer alone and closes the device.
struct RefusalCase {
    const char* name;
    std::uint8_t request;
    // Returns true on success. GetUsbSpeed reports an integer code, so its row compares with 1;
    // converting the code to bool would turn a nonzero error into success.
    std::function<bool(CUSB&, unsigned char*)> run;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class Refusals : public EmulatedModule, public ::testing::WithParamInterface<std::tuple<RefusalCase, RequestFault>> {};

TEST_P(Refusals, AreFailuresThatTouchNothing) {
    const auto& [c, fault] = GetParam();
    auto& module = Plug(22);
    // Without identification GetUsbSpeed returns before sending anything and would never meet the
    // fault.
    CUSB device = Identified(22);
    module.SetRequestFault(c.request, fault);
    unsigned char buffer[4] = {1, 2, 3, 4};
    EXPECT_FALSE(c.run(device, buffer));
    EXPECT_EQ(std::vector<unsigned char>(buffer, buffer + 4), (std::vector<unsigned char>{1, 2, 3, 4}));
    EXPECT_TRUE(LeftNothingOpen(device, emu));
}

// Seven operations with two kinds of refusal give 14 cases.
INSTANTIATE_TEST_SUITE_P(
    Operations, Refusals,
    ::testing::Combine(
        ::testing::Values(
            RefusalCase{"SetCtl", 0xC0, [](CUSB& d, unsigned char*) { return d.SetCtl(1, 2, 3, 4); }},
            RefusalCase{"GetCtl", 0xC1, [](CUSB& d, unsigned char* b) { return d.GetCtl(b); }},
            RefusalCase{"Init0", 0xC2, [](CUSB& d, unsigned char* b) { return d.Init(0, b); }},
            RefusalCase{"Init1", 0xC3, [](CUSB& d, unsigned char* b) { return d.Init(1, b); }},
            RefusalCase{"SetLED", 0xC4, [](CUSB& d, unsigned char*) { return d.SetLED(true); }},
            RefusalCase{"SetLiveDetect", 0xCB, [](CUSB& d, unsigned char*) { return d.SetLiveDetect(true); }},
            RefusalCase{"GetUsbSpeed", 0xCD, [](CUSB& d, unsigned char* b) { return d.GetUsbSpeed(b) == 1; }}),
        ::testing::Values(RequestFault::AnswerZero, RequestFault::Stall)),
    [](const auto& info) {
        // The fault is part of the name because GoogleTest needs unique names: SetLEDStall and
        // SetLEDAnswerZero are separate cases.
        return std::string(std::get<0>(info.param).name) +
               (std::get<1>(info.param) == RequestFault::Stall ? "Stall" : "AnswerZero");
    });

TEST_F(Requests, InitIdentifiesTheModule) {
    emulator::ModuleConfig config;
    config.type = 21;
    config.protocolLevel = 3;
    config.identByte2 = 0x42;
    config.identByte3 = 0x07;
    emu.AddModule(config);
    CUSB device(21);
    unsigned char reply[4] = {};
    ASSERT_TRUE(device.Init(0, reply));
    // The reply holds type, protocol level and the two further identification bytes, in that
    // order. Only the first two are compared with device fields below.
    EXPECT_EQ(std::vector<unsigned char>(reply, reply + 4), (std::vector<unsigned char>{21, 3, 0x42, 0x07}));
    EXPECT_EQ(device.initialized, 1);
    EXPECT_EQ(device.deviceType, 21);
    EXPECT_EQ(device.protocolLevel, 3);
    EXPECT_EQ(emu.ElapsedMs(), 0u);  // second-generation modules need no settling
}

TEST_F(Requests, FirstGenerationInitWaitsASecondWithTheDeviceClosed) {
    Plug(12, 1);
    CUSB device(12);
    unsigned char reply[4] = {};
    emu.ResetLog();
    ASSERT_TRUE(device.Init(0, reply));
    // The time is the emulator's own clock, which advances by the requested pause.
    EXPECT_EQ(emu.ElapsedMs(), 1000u);
    const auto& log = emu.Log();
    ASSERT_EQ(log.back().kind, CallKind::Pause);
    EXPECT_EQ(log.back().milliseconds, 1000u);
    // The order matters: with Pause last in the log and Close right before it, the device is not
    // held open during the second of waiting.
    EXPECT_EQ(log[log.size() - 2].kind, CallKind::Close);  // closed before the wait
}

TEST_F(Requests, FailedInitLeavesTheEarlierIdentification) {
    auto& module = Plug(22);
    CUSB device = Identified(22);
    module.SetRequestFault(REQ_IDENTIFY, RequestFault::AnswerZero);
    unsigned char reply[4] = {};
    EXPECT_FALSE(device.Init(0, reply));
    // A false result therefore does not mean the object is unidentified; the values of the last
    // successful Init(0) stay in force.
    EXPECT_EQ(device.initialized, 1);
    EXPECT_EQ(device.deviceType, 22);
}

TEST_F(Requests, OtherInitModeTakesTheAnswerButIdentifiesNothing) {
    auto& module = Plug(22);
    module.InitOtherAnswer() = {5, 6, 7, 8};
    CUSB device(22);
    unsigned char reply[4] = {};
    emu.ResetLog();
    ASSERT_TRUE(device.Init(1, reply));
    EXPECT_EQ(SentRequests()[0].request, REQ_INIT_OTHER);
    EXPECT_EQ(std::vector<unsigned char>(reply, reply + 4), (std::vector<unsigned char>{5, 6, 7, 8}));
    // Mode 1 succeeds without setting initialized, so GetUsbSpeed would still be refused after it.
    EXPECT_EQ(device.initialized, 0);
    EXPECT_EQ(emu.ElapsedMs(), 0u);
}

TEST_F(Requests, UsbSpeedGates) {
    Plug(8, 1);
    unsigned char speed[4] = {1, 2, 3, 4};
    emu.ResetLog();
    CUSB unidentified(8);
    EXPECT_EQ(unidentified.GetUsbSpeed(speed), ERR_NOT_INITIALIZED);
    CUSB firstGeneration = Identified(8);
    EXPECT_EQ(firstGeneration.GetUsbSpeed(speed), ERR_UNSUPPORTED_DEVICE);
    EXPECT_TRUE(SentRequests().empty());
    // Both gates are checked before the device is opened. This and the check above also need
    // Identified to leave no calls in the log.
    EXPECT_TRUE(Calls(CallKind::Open).empty());
    EXPECT_EQ(speed[0], 1);
}

TEST_F(Requests, UsbSpeedOfASecondGenerationModule) {
    auto& module = Plug(21);
    module.UsbSpeedAnswer() = {2, 0, 0, 0};
    CUSB device = Identified(21);
    unsigned char speed[4] = {1, 2, 3, 4};
    EXPECT_EQ(device.GetUsbSpeed(speed), 1);
    EXPECT_EQ(SentRequests()[0].request, REQ_GET_USB_SPEED);
    // The old buffer content is sent along, so a caller should fill all four bytes before the call
    // even though they are overwritten by the answer.
    EXPECT_EQ(SentRequests()[0].value, 0x0201u);
    EXPECT_EQ(SentRequests()[0].index, 0x0403u);
    EXPECT_EQ(speed[0], 2);
}

}  // namespace
}  // namespace fpcard::testing
