// fpcard led, fpcard live-detect, fpcard ctl: the module's switches and
// control values.

#include "Commands.h"
#include "Hex.h"
#include "Invocation.h"
#include "ToolError.h"

#include <fpcard/CUSB.h>

#include <cstdio>

namespace fpcard::tool {
namespace {

void RunSwitch(Invocation& invocation, const char* what, bool (CUSB::*set)(bool)) {
    const bool on = ParseOnOff(invocation.Positional(0), std::string("the ") + what + " setting");
    CUSB& device = invocation.Module(false).Device();
    if (!(device.*set)(on)) Fail(std::string("the module did not accept the ") + what + " request");
    std::printf("%s %s\n", what, on ? "on" : "off");
}

void RunLed(Invocation& invocation) { RunSwitch(invocation, "LED", &CUSB::SetLED); }
void RunLiveDetect(Invocation& invocation) { RunSwitch(invocation, "live-finger detection", &CUSB::SetLiveDetect); }

void RunCtlGet(Invocation& invocation) {
    Bytes control(4, 0);
    if (!invocation.Args().Positionals().empty())
        control = ParseHexOfSize(invocation.Positional(0), "the control query", 4);
    CUSB& device = invocation.Module(false).Device();
    if (!device.GetCtl(control.data())) Fail("the module did not accept the control-value request");
    std::printf("%s\n", HexString(control).c_str());
}

void RunCtlSet(Invocation& invocation) {
    const Bytes control = ParseHexOfSize(invocation.Positional(0), "the control values", 4);
    CUSB& device = invocation.Module(false).Device();
    if (!device.SetCtl(control[0], control[1], control[2], control[3]))
        Fail("the module did not accept the control values");
    std::printf("control values set: %s\n", HexString(control).c_str());
}

}  // namespace

Command LedCommand() {
    return Leaf("led", "on|off", "switch the module's LED on or off", "Switches the module's LED on or off.", RunLed,
                {}, 1, 1);
}

Command LiveDetectCommand() {
    return Leaf("live-detect", "on|off", "switch live-finger detection on or off",
                "Switches the module's live-finger detection on or off.", RunLiveDetect, {}, 1, 1);
}

Command CtlCommand() {
    return Group(
        "ctl", "read or write the module's control values", "Reads or writes the four control bytes the module keeps.",
        {Leaf("get", "[HEX]", "read the module's four control bytes",
              "Reads the module's four control bytes and prints them as hex. HEX (four bytes, default 00000000)\n"
              "is sent with the request: bytes 0 and 1 as its value, bytes 2 and 3 as its index, low byte first.",
              RunCtlGet, {}, 0, 1),
         Leaf("set", "HEX", "write the module's four control bytes",
              "Writes four control bytes, given as hex (e.g. 01020304): value low, value high, index low, index high.",
              RunCtlSet, {}, 1, 1)});
}

}  // namespace fpcard::tool
