// Identity and gates through the application layer, for every type code:
// what the model table says is what the library does. The expected sets
// are written out here on their own, so that a type dropped from (or
// added to) the table shows.

#include <fpcard/CUSB.h>
#include <fpcard/Card.h>
#include <fpcard/Module.h>
#include <fpcard/emulator/Emulator.h>

#include "support/Results.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace fpcard::testing {
namespace {

// The sets give each type code its expected traits, and the tests compare the library with them.
// The first test checks the model table alone. The second opens an emulated module for each known
// type at levels 0 to 3, then compares identity, predicted gates, direct CUSB statuses and image
// sizes. The third covers listing modules and opening one from the list. A type added to the table
// must also be entered in kKnownTypes and in each trait set it belongs to.
const std::set<int> kKnownTypes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 30, 31};
const std::set<int> kSecondGeneration{14, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 30, 31};
const std::set<int> kReaderControl{8, 9, 12, 18, 19, 24, 25, 30, 31};
// A subset of kReaderControl: 19, 25 and 31 can switch the field but take no card commands, so
// their reader is neither None nor Full.
const std::set<int> kCardCommands{8, 9, 12, 18, 24, 30};
// Not the opposite of kSecondGeneration: 18 and 24 are in both sets, and the protocol level
// decides which commands they take.
const std::set<int> kFirstGenerationReader{8, 9, 12, 18, 24};
const std::set<int> kGpif{18, 19, 22, 23, 24, 25};
const std::set<int> kLargeFrame{27, 30, 31};
const std::set<int> kFinishedImage{14, 20, 21, 26};

bool In(const std::set<int>& set, int type) { return set.count(type) != 0; }

// Only these three statuses count as a refusal at the gate. Any other status, even an error,
// counts as passed, so true does not mean that the command succeeded.
bool PassesGate(unsigned char status) {
    return status != ERR_NOT_INITIALIZED && status != ERR_UNSUPPORTED_DEVICE && status != ERR_PROTOCOL_LEVEL;
}

TEST(ApplicationModels, TheTableHoldsEveryTypeCode) {
    // The range runs past both ends of the known codes and covers the gaps (0, 13, 15 to 17, 28,
    // 29), so a surplus entry shows as well as a missing one.
    for (int type = -1; type <= 40; ++type) {
        const auto model = FindModel(type);
        ASSERT_EQ(model.has_value(), In(kKnownTypes, type)) << type;
        if (!model) continue;
        EXPECT_EQ(model->generation == Generation::Second, In(kSecondGeneration, type)) << type;
        EXPECT_EQ(model->reader != ReaderKind::None, In(kReaderControl, type)) << type;
        EXPECT_EQ(model->reader == ReaderKind::Full, In(kCardCommands, type)) << type;
        EXPECT_EQ(model->firstGenerationReader, In(kFirstGenerationReader, type)) << type;
        // The three sets do not overlap, so the order of the tests does not matter. Types 1 to 12
        // are in none of them and fall through to Rows.
        const SensorFamily family = In(kGpif, type)             ? SensorFamily::Gpif
                                    : In(kLargeFrame, type)     ? SensorFamily::LargeFrame
                                    : In(kFinishedImage, type)  ? SensorFamily::FinishedImage
                                                                : SensorFamily::Rows;
        EXPECT_EQ(model->sensor, family) << type;
        // The link is the one CUSB selects for the type.
        const CUSB device(type);
        EXPECT_EQ(std::string(device.devicePath), "\\\\.\\" + model->link) << type;
    }
    // The loop sees only -1 to 40. Comparing sizes also catches a table entry outside that range
    // or a code entered twice.
    EXPECT_EQ(AllModels().size(), kKnownTypes.size());
}

// Every type and protocol level: the identity the layer reports, the
// gates it predicts and the status CUSB's own gates give, and the read
// path a capture takes (seen in the geometry of the extended image).
TEST(ApplicationModels, IdentityAndGatesOfEveryTypeAndLevel) {
    for (int type : kKnownTypes) {
        for (std::uint8_t level : {0, 1, 2, 3}) {
            SCOPED_TRACE("type " + std::to_string(type) + " level " + std::to_string(level));
            // A new emulator for each type and level keeps one pass from affecting the next. It is
            // declared before the module, so it outlives it.
            emulator::Emulator emu;
            emulator::ModuleConfig config;
            config.type = static_cast<std::uint8_t>(type);
            config.protocolLevel = level;
            emu.AddModule(config);
            Result<Module> module = Module::Open(type);
            ASSERT_TRUE(module) << module.error().message;
            const Identity& identity = module->Identify();
            EXPECT_EQ(identity.type, type);
            EXPECT_EQ(identity.protocolLevel, level);
            ASSERT_TRUE(identity.model);
            EXPECT_EQ(identity.HasReader(), In(kReaderControl, type));

            // For example, type 18 gives {true, false, false, true} at level 1 and {true, true,
            // true, false} at level 2, while type 19 at level 2 has control but no card commands.
            const ReaderGates expected{In(kReaderControl, type), In(kReaderControl, type) && level >= 2,
                                       In(kCardCommands, type) && level >= 2,
                                       In(kFirstGenerationReader, type) && level <= 1};
            EXPECT_EQ(identity.gates.identification, expected.identification);
            EXPECT_EQ(identity.gates.control, expected.control);
            EXPECT_EQ(identity.gates.cardCommands, expected.cardCommands);
            EXPECT_EQ(identity.gates.firstGeneration, expected.firstGeneration);

            CUSB& device = module->Device();
            unsigned char data[READER_MAX_DATA] = {};
            unsigned short length = 0;
            unsigned char key[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
            // One direct call stands for each gate, so a prediction that differs from what CUSB
            // enforces fails here.
            EXPECT_EQ(PassesGate(device.ReadSerial(data, &length, 0)), expected.identification);
            EXPECT_EQ(PassesGate(device.RfPowerOn(0)), expected.control);
            EXPECT_EQ(PassesGate(device.ReadBlock(0x60, 1, 0, key, data, &length, 0)), expected.cardCommands);
            EXPECT_EQ(PassesGate(device.B_ReadSerial(data, &length)), expected.firstGeneration);

            Reader reader(*module);
            const Result<Block> block = reader.ReadBlock(4, KeySet{});
            // Stricter than PassesGate: where card commands are allowed, the read itself must
            // succeed with a default KeySet.
            EXPECT_EQ(block.ok(), expected.cardCommands);
            if (!block) {
                EXPECT_EQ(ReasonOf(block), Reason::NotSupported);
            }

            if (level != 2) continue;  // the read path does not depend on the level
            const Result<Image> ext = module->Capture(ImageSize::Ext);
            ASSERT_TRUE(ext) << ext.error().message;
            EXPECT_EQ(ext->reportedType, type);
            EXPECT_EQ(ext->pixels.size(), std::size_t{ext->width} * ext->height);
            // FinishedImage types share the last branch with the Rows types: both give 256 columns
            // in the extended image.
            if (In(kGpif, type)) EXPECT_EQ(ext->width, SENSOR_IMAGE_WIDTH);
            else if (In(kLargeFrame, type)) EXPECT_EQ(ext->width, 8u * 50);
            else EXPECT_EQ(ext->width, 2u * 128);
            const Result<Image> full = module->Capture(ImageSize::Full);
            // Large frame types offer only the extended image here, so a full capture must be
            // refused instead of returning another size.
            if (In(kLargeFrame, type)) {
                EXPECT_EQ(ReasonOf(full), Reason::NotSupported);
            } else {
                ASSERT_TRUE(full) << full.error().message;
                // A FinishedImage type such as 14 therefore changes width between the two sizes,
                // while types 1 to 12 stay at 256.
                EXPECT_EQ(full->width, In(kSecondGeneration, type) ? FULL_IMAGE_WIDTH : 2u * 128);
                EXPECT_FALSE(full->blank);
            }
            EXPECT_TRUE(emu.Resources().Clean());
        }
    }
}

TEST(ApplicationModels, ListedModulesOpenAndSayWhichTypesTheirLinkServes) {
    emulator::Emulator emu;
    emulator::ModuleConfig first;
    first.type = 22;
    emu.AddModule(first);
    // Attached between the two modules, so the listing has to skip it and still go on to the
    // second one.
    emu.AddForeignDevice({"USB\\VID_1234&PID_0001"});
    emulator::ModuleConfig second;
    second.type = 18;
    emu.AddModule(second);
    const auto listed = ListModules();
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed->size(), 2u);
    EXPECT_EQ((*listed)[0].path, "\\\\.\\NAVIK");
    // Types 22 and 23 share this link, so the listing can only name both. Opening the module and
    // identifying it settles which one it is.
    EXPECT_EQ((*listed)[0].types, (std::vector<std::uint8_t>{22, 23}));
    EXPECT_EQ((*listed)[1].link, "KASTRIM");
    // Where each sits, as the system says it.
    EXPECT_FALSE((*listed)[0].location.empty());
    EXPECT_NE((*listed)[0].location, (*listed)[1].location);
    // Discovery picks the last one listed.
    EXPECT_EQ(Module::Open()->Path(), (*listed)[1].path);
    Result<Module> navik = Module::Open((*listed)[0]);
    ASSERT_TRUE(navik);
    EXPECT_EQ(navik->Identify().type, 22);
    // A copy of a valid entry in which only the path changes, so each refusal below is due to the
    // path. NAVIKX shows that a matching prefix is not enough.
    AttachedModule elsewhere = (*listed)[0];
    for (const char* path : {"\\\\.\\NAVIK\\86", "C:\\Windows\\win.ini", "", "\\\\.\\NAVIKX"}) {
        elsewhere.path = path;
        EXPECT_EQ(ReasonOf(Module::Open(elsewhere)), Reason::InvalidArgument) << path;
    }
    // An unavailable device list must be reported as an error, not as an empty list. This comes
    // last because the earlier steps need the list.
    emu.SetDeviceListAvailable(false);
    EXPECT_EQ(ReasonOf(ListModules()), Reason::TransportError);
}

}  // namespace
}  // namespace fpcard::testing
