// fpcard led, fpcard live-detect, fpcard ctl: the module's switches and
// control values.

#include "Commands.h"
#include "Hex.h"
#include "Invocation.h"
#include "ToolError.h"

#include <cstdio>

namespace fpcard::tool {
namespace {

std::array<std::uint8_t, 4> FourBytes(const Bytes& bytes) { return {bytes[0], bytes[1], bytes[2], bytes[3]}; }

void RunLed(Invocation& invocation) {
    const bool on = ParseOnOff(invocation.Positional(0), "the LED setting");
    Check(invocation.Module().SetLed(on));
    Say("LED %s\n", on ? "on" : "off");
}

void RunLiveDetect(Invocation& invocation) {
    const bool on = ParseOnOff(invocation.Positional(0), "the live-finger detection setting");
    Check(invocation.Module().SetLiveDetect(on));
    Say("live-finger detection %s\n", on ? "on" : "off");
}

void RunCtlGet(Invocation& invocation) {
    Bytes query(4, 0);
    if (!invocation.Args().Positionals().empty())
        query = ParseHexOfSize(invocation.Positional(0), "the control query", 4);
    const auto control = Take(invocation.Module().ReadControl(FourBytes(query)));
    std::printf("%s\n", HexString(control.data(), control.size()).c_str());
}

void RunCtlSet(Invocation& invocation) {
    const Bytes control = ParseHexOfSize(invocation.Positional(0), "the control values", 4);
    Check(invocation.Module().WriteControl(FourBytes(control)));
    Say("control values set: %s\n", HexString(control).c_str());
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
              "Reads the module's four control bytes and prints them as hex. HEX (four bytes, default 00000000) "
              "is sent with the request: bytes 0 and 1 as its value, bytes 2 and 3 as its index, low byte first.",
              RunCtlGet, {}, 0, 1),
         Leaf("set", "HEX", "write the module's four control bytes",
              "Writes four control bytes, given as hex (e.g. 01020304): value low, value high, index low, index high.",
              RunCtlSet, {}, 1, 1)});
}

}  // namespace fpcard::tool
