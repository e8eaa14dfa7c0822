// fpcard list, fpcard info: which modules are there and what they report.

#include "Commands.h"
#include "Hex.h"
#include "Invocation.h"
#include "Models.h"
#include "ToolError.h"

#include <fpcard/CUSB.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace fpcard::tool {
namespace {

constexpr int kHighestTypeCode = 31;
constexpr const char* kPathPrefix = "\\\\.\\";

std::string LinkName(const char* devicePath) {
    const std::size_t prefix = std::strlen(kPathPrefix);
    return std::strncmp(devicePath, kPathPrefix, prefix) == 0 ? devicePath + prefix : devicePath;
}

struct KnownLink {
    std::string path;
    int type;  // the first type code served by the link
};

// Every device path the library knows, one per link, in type-code order.
std::vector<KnownLink> KnownLinks() {
    std::vector<KnownLink> links;
    for (int type = 1; type <= kHighestTypeCode; ++type) {
        const CUSB probe(type);
        if (probe.devicePath[0] == 0) continue;
        bool seen = false;
        for (const KnownLink& link : links) seen = seen || link.path == probe.devicePath;
        if (!seen) links.push_back({probe.devicePath, type});
    }
    return links;
}

bool Opens(CUSB& device) {
    const bool opened = device.USBOn();
    device.USBOff();
    return opened;
}

std::string IdentityOf(CUSB& device) {
    unsigned char reply[4] = {};
    if (!device.Init(0, reply)) return "  (does not answer the identification request)";
    return "  type " + std::to_string(reply[0]) + "  protocol level " + std::to_string(reply[1]) + "  " +
           ModelFamily(reply[0]);
}

void RunList(Invocation& invocation) {
    const bool identify = invocation.Args().Has("identify");
    CUSB& discovered = invocation.Module(false).Device();
    for (const KnownLink& link : KnownLinks()) {
        const bool isDiscovered = link.path == discovered.devicePath;
        CUSB other(link.type);
        if (!isDiscovered && !Opens(other)) continue;
        std::string line = link.path + "  link " + LinkName(link.path.c_str());
        if (identify) line += IdentityOf(isDiscovered ? discovered : other);
        if (isDiscovered) line += "  (found by discovery)";
        std::printf("%s\n", line.c_str());
    }
}

std::string SpeedName(unsigned char code) {
    switch (code) {
    case 0: return "low speed (1.5 Mbit/s)";
    case 1: return "full speed (12 Mbit/s)";
    case 2: return "high speed (480 Mbit/s)";
    case 3: return "super speed (5 Gbit/s)";
    default: return "unknown speed code";
    }
}

void RunInfo(Invocation& invocation) {
    ModuleSession& session = invocation.Module(true);
    CUSB& device = session.Device();
    const unsigned char* descriptor = device.deviceDescriptor;
    const auto word = [descriptor](int at) { return descriptor[at] | (descriptor[at + 1] << 8); };

    std::printf("module          %s (link %s)%s\n", device.devicePath, LinkName(device.devicePath).c_str(),
                session.Simulated() ? ", emulated" : "");
    std::printf("USB device      vendor %04X, product %04X, USB %X.%02X\n", word(8), word(10), word(2) >> 8,
                word(2) & 0xFF);
    std::printf("type code       %u (%s)\n", device.deviceType, ModelFamily(device.deviceType).c_str());
    const char* commandSet = !HasReaderControl(device.deviceType) ? " (no card reader)"
                             : device.protocolLevel >= 2           ? " (second-generation card commands)"
                                                                   : " (first-generation card commands)";
    std::printf("protocol level  %u%s\n", device.protocolLevel, commandSet);
    const std::string reply = HexString(session.IdentificationReply().data(), 4);
    std::printf("identification  %s\n", reply.c_str());

    unsigned char speed[4] = {};
    const unsigned char status = device.GetUsbSpeed(speed);
    if (status == STATUS_SUCCESS)
        std::printf("USB speed       %s (%s)\n", SpeedName(speed[0]).c_str(), HexString(speed, 4).c_str());
    else if (status == ERR_UNSUPPORTED_DEVICE)
        std::printf("USB speed       not reported by first-generation modules\n");
    else
        Fail("the module did not answer the USB speed request");
}

}  // namespace

Command ListCommand() {
    return Leaf("list", "[--identify]", "list the attached modules (device path, link)",
                "Lists the attached modules: the device path and driver link of each, and which of them discovery\n"
                "picks when no --type is given. With --identify each module is also asked for its type code and\n"
                "protocol level, and its model family is shown.",
                RunList, {{"identify", ValueKind::None, "", "also identify each module"}});
}

Command InfoCommand() {
    return Leaf("info", "", "identify the module and show what it reports",
                "Identifies the module and shows its USB identity, type code, model family, card-reader protocol\n"
                "level, the raw identification reply and, for second-generation modules, the USB speed.",
                RunInfo);
}

}  // namespace fpcard::tool
