// Constructors, the pipe-name rule, assignment and the exported probes.

#include "support/EmulatedModule.h"

#include <cstring>
#include <string>

namespace fpcard::testing {
namespace {

// Builds CUSB objects from type codes and compares their public fields with fixed values, against
// an emulator that stands in for the USB system. A type code that has a link yields its device
// path directly, with no module plugged in. The default constructor and code 0 take the path from
// discovery instead, so those tests need a module or a deliberately failing device list. The
// remaining tests pin assignment, two exported symbols and the field sizes.
struct ConstructionCase {
    int type;
    const char* devicePath;  // as it must be after construction
    const char* inSuffix;
};

void PrintTo(const ConstructionCase& c, std::ostream* os) { *os << "type " << c.type; }

class ConstructionByType : public ::testing::TestWithParam<ConstructionCase> {};

TEST_P(ConstructionByType, BuildsPathsFromTheCatalogue) {
    emulator::Emulator emu;  // no module plugged: nothing may be discovered
    const ConstructionCase& c = GetParam();
    CUSB device(c.type);
    EXPECT_STREQ(device.devicePath, c.devicePath);
    // The suffix is appended even when the code has no link: code 16 gives an empty device path
    // but a read path of "\81" and a write path of "\02".
    EXPECT_EQ(std::string(device.readPipePath), std::string(c.devicePath) + c.inSuffix);
    EXPECT_EQ(std::string(device.writePipePath), std::string(c.devicePath) + "\\02");
    EXPECT_EQ(device.initialized, 0);
    EXPECT_EQ(device.deviceType, 0);
    EXPECT_EQ(device.protocolLevel, 0);
    EXPECT_FALSE(device.normalizeImage);
    EXPECT_EQ(device.deviceHandle, nullptr);
    EXPECT_EQ(device.readPipe, nullptr);
    EXPECT_EQ(device.writePipe, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Catalogue, ConstructionByType,
    ::testing::Values(ConstructionCase{22, "\\\\.\\NAVIK", "\\86"}, ConstructionCase{23, "\\\\.\\NAVIK", "\\86"},
                      ConstructionCase{5, "\\\\.\\CORVIN", "\\81"}, ConstructionCase{1, "\\\\.\\QUINTREL", "\\81"},
                      ConstructionCase{3, "\\\\.\\QUINTREL", "\\81"}, ConstructionCase{14, "\\\\.\\ZANDOVEKI", "\\86"},
                      ConstructionCase{21, "\\\\.\\ZANDOVEKI", "\\86"}, ConstructionCase{24, "\\\\.\\KASTRIM", "\\86"},
                      ConstructionCase{25, "\\\\.\\LUMBERA", "\\86"}, ConstructionCase{26, "\\\\.\\VISKADO", "\\86"},
                      ConstructionCase{27, "\\\\.\\PELORN", "\\86"}, ConstructionCase{31, "\\\\.\\TOLMARDE", "\\86"},
                      // Codes without a link, and codes out of range.
                      ConstructionCase{16, "", "\\81"}, ConstructionCase{13, "", "\\81"},
                      ConstructionCase{28, "", "\\81"}, ConstructionCase{-1, "", "\\81"},
                      ConstructionCase{32, "", "\\81"}));

TEST(Construction, NormalizeFlagIsStoredAndTypeIsNot) {
    emulator::Emulator emu;
    CUSB device(7, true);
    EXPECT_TRUE(device.normalizeImage);
    // The type passed in only selects the path; deviceType stays 0 until Init(0) has read it from
    // the module.
    EXPECT_EQ(device.deviceType, 0);
    EXPECT_STREQ(device.devicePath, "\\\\.\\SURAM");
}

TEST(Construction, DiscoveringConstructorsFindThePluggedModule) {
    emulator::Emulator emu;
    emulator::ModuleConfig config;
    config.type = 18;
    emu.AddModule(config);
    CUSB discovered;
    // Code 0 behaves like the default constructor. The plugged module has type 18, which shares
    // the KASTRIM link that the table above lists for code 24.
    CUSB byZero(0);
    for (const CUSB* device : {&discovered, &byZero}) {
        EXPECT_STREQ(device->devicePath, "\\\\.\\KASTRIM");
        EXPECT_STREQ(device->readPipePath, "\\\\.\\KASTRIM\\86");
    }
}

TEST(Construction, DiscoveryFailureLeavesEveryPathEmpty) {
    emulator::Emulator emu;
    emu.SetDeviceListAvailable(false);
    CUSB device;
    EXPECT_STREQ(device.devicePath, "");
    // Unlike a code without a link, a failed discovery appends no suffixes, so the pipe paths are
    // empty too.
    EXPECT_STREQ(device.readPipePath, "");
    EXPECT_STREQ(device.writePipePath, "");

    // The first operation discovers again and builds the pipe paths.
    emu.SetDeviceListAvailable(true);
    emu.AddModule();
    // The empty device path is what makes SetLED discover first. The read path checked below shows
    // that the pipe paths were rebuilt from the result.
    EXPECT_TRUE(device.SetLED(true));
    EXPECT_STREQ(device.readPipePath, "\\\\.\\NAVIK\\86");
}

TEST(Construction, AssignmentCopiesEveryFieldAndSelfAssignmentChangesNothing) {
    emulator::Emulator emu;
    CUSB source(22, true);
    source.initialized = 1;
    source.deviceType = 22;
    source.protocolLevel = 3;
    source.deviceHandle = reinterpret_cast<void*>(0x1234);  // copied as it is
    // The target starts on the CORVIN link, so equal paths after the assignment can't come from
    // its own construction.
    CUSB target(5);
    target = source;
    // Compares three bytes from initialized onwards. This covers deviceType and protocolLevel as
    // long as they are single bytes placed directly after it.
    EXPECT_EQ(std::memcmp(&target.initialized, &source.initialized, 3), 0);
    EXPECT_EQ(target.deviceHandle, source.deviceHandle);
    EXPECT_STREQ(target.devicePath, source.devicePath);
    EXPECT_STREQ(target.readPipePath, source.readPipePath);
    EXPECT_TRUE(target.normalizeImage);

    // The alias gives a real self-assignment without writing target = target, which compilers may
    // warn about.
    CUSB& self = target;
    target = self;
    EXPECT_STREQ(target.devicePath, "\\\\.\\NAVIK");
    target.deviceHandle = nullptr;
}

TEST(Construction, ExportedProbes) {
    EXPECT_EQ(fnUSB(), 42);
    EXPECT_EQ(nUSB, 0);
}

TEST(Construction, DataModelKeepsItsWidths) {
    // sizeof does not evaluate its operand, so the null pointer is never dereferenced and no
    // device is constructed.
    CUSB* device = nullptr;
    EXPECT_EQ(sizeof device->deviceDescriptor, 18u);
    EXPECT_EQ(sizeof device->vendorRequest, 12u);
    EXPECT_EQ(sizeof device->requestData, 4u);
    EXPECT_EQ(sizeof device->bytesReturned, 4u);
    EXPECT_EQ(sizeof device->devicePath, 30u);
    EXPECT_EQ(sizeof device->readPipePath, 40u);
    EXPECT_EQ(sizeof device->writePipePath, 40u);
    EXPECT_EQ(sizeof(void*), sizeof device->deviceHandle);
}

}  // namespace
}  // namespace fpcard::testing
