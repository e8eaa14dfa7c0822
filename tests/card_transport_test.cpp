// The gates every card operation passes first, and the two reader
// transports: replies, time-outs, blocking pipes, reply envelopes.

#include "support/CardOperations.h"
#include "support/CardReader.h"
#include "support/ForwardingDriver.h"

#include <functional>

namespace fpcard::testing {
namespace {

using emulator::CallKind;

constexpr unsigned short kUntouched = 0xBEEF;

struct Refusal {
    const char* what;
    std::uint8_t type;
    std::uint8_t level;
    bool initialise;
    unsigned char expected;
};

// The three refusals an operation of the family can meet; an identification
// operation has no level gate.
std::vector<Refusal> RefusalsOf(CardFamily family) {
    std::vector<Refusal> refusals{{"not initialised", 18, std::uint8_t(family == CardFamily::FirstGeneration ? 1 : 2), false,
                                   ERR_NOT_INITIALIZED}};
    switch (family) {
    case CardFamily::FieldSwitch:
    case CardFamily::Identification: refusals.push_back({"type 22", 22, 2, true, ERR_UNSUPPORTED_DEVICE}); break;
    case CardFamily::CardCommand: refusals.push_back({"type 19", 19, 2, true, ERR_UNSUPPORTED_DEVICE}); break;
    case CardFamily::FirstGeneration: refusals.push_back({"type 30", 30, 1, true, ERR_UNSUPPORTED_DEVICE}); break;
    }
    if (family == CardFamily::FieldSwitch || family == CardFamily::CardCommand)
        refusals.push_back({"level 1", 18, 1, true, ERR_PROTOCOL_LEVEL});
    if (family == CardFamily::FirstGeneration) refusals.push_back({"level 2", 18, 2, true, ERR_PROTOCOL_LEVEL});
    return refusals;
}

TEST(CardGates, RefuseEveryOperationBeforeAnythingIsOpened) {
    for (const CardOperation& op : AllCardOperations()) {
        for (const Refusal& refusal : RefusalsOf(op.family)) {
            emulator::Emulator emu;
            emulator::ModuleConfig config;
            config.type = refusal.type;
            config.protocolLevel = refusal.level;
            emu.AddModule(config);
            CUSB device(refusal.type);
            unsigned char reply[4] = {};
            if (refusal.initialise) {
                ASSERT_TRUE(device.Init(0, reply));
            }
            emu.ResetLog();

            std::vector<unsigned char> data(254, 0xA5);
            unsigned short length = kUntouched;
            EXPECT_EQ(op.run(device, data.data(), &length), refusal.expected) << op.name << ", " << refusal.what;
            EXPECT_TRUE(emu.Log().empty()) << op.name << ", " << refusal.what << ": the platform was called";
            EXPECT_EQ(length, kUntouched) << op.name << ", " << refusal.what;
            EXPECT_EQ(data, std::vector<unsigned char>(254, 0xA5)) << op.name << ", " << refusal.what;
        }
    }
}

TEST_F(CardReaderTest, RFFunctionReturnsTheWholeReplyFrame) {
    CUSB device = Module();
    Bytes frame = Framed(0x16, {0xD0});
    frame.resize(512);
    unsigned char reply[512] = {};
    unsigned short length = 0;
    ASSERT_TRUE(device.RFFunction(frame.data(), 6, reply, &length, 0x1234));
    const Bytes expected = ReplyBlock(0, Bytes(emulator::kSecondGenerationVersion,
                                               emulator::kSecondGenerationVersion + 19));
    EXPECT_EQ(Bytes(reply, reply + length), expected);
    EXPECT_EQ(Frames().back().index, 0x1234);
    EXPECT_EQ(device.overlappedRead, 1);
    EXPECT_EQ(device.requestData, 0u);
    EXPECT_TRUE(LeftNothingOpen(device, emu));
}

TEST_F(CardReaderTest, ReplyThatNeverComesCostsTheBoundedWait) {
    CUSB device = Module();
    Reader().SetSilent(true);
    Bytes frame = Framed(0x16, {0xC0});
    frame.resize(512);
    unsigned char reply[512] = {};
    // Each transport resets the length itself, whatever the other did.
    unsigned short length = 99;
    EXPECT_FALSE(device.RFFunction(frame.data(), 6, reply, &length, 0));
    EXPECT_EQ(length, 0);
    length = 99;
    EXPECT_FALSE(device.B_RFFunction(frame.data(), 6, reply, &length, 0));
    EXPECT_EQ(length, 0);
    EXPECT_EQ(emu.ElapsedMs(), 14000u);
    const auto waits = Calls(CallKind::Wait);
    ASSERT_EQ(waits.size(), 2u);
    EXPECT_EQ(waits[0].milliseconds, 7000u);
    const auto cancels = Calls(CallKind::Cancel);
    ASSERT_EQ(cancels.size(), 2u);
    EXPECT_EQ(cancels[0].handle, Calls(CallKind::Read)[0].handle);
    EXPECT_TRUE(LeftNothingOpen(device, emu));
}

TEST_F(CardReaderTest, ReplyThatCannotBeCancelledEndsWithItsPipeClosedFirst) {
    CUSB device = Module();
    Reader().SetSilent(true);
    emu.Faults().FailCall(CallKind::Cancel, 1);
    unsigned char version[254];
    unsigned short length = kUntouched;
    EXPECT_EQ(device.ReadVersion(version, &length, 0), 0);
    EXPECT_EQ(length, 0);
    const auto reads = Calls(CallKind::Read);
    const auto closes = Calls(CallKind::Close);
    ASSERT_FALSE(reads.empty());
    ASSERT_FALSE(closes.empty());
    EXPECT_EQ(closes[0].handle, reads[0].handle);
    EXPECT_TRUE(LeftNothingOpen(device, emu));
}

TEST_F(CardReaderTest, PendingReadTimesOutAsAFailedOperation) {
    CUSB device = Module();
    emu.Faults().PendRead(1);
    unsigned char data[254];
    unsigned short length = kUntouched;
    EXPECT_EQ(device.ReadValue(kKeyA, 1, 2, kTransportKey, data, &length, 0), 0);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(emu.ElapsedMs(), 7000u);
    EXPECT_EQ(Calls(CallKind::Cancel).size(), 1u);
    EXPECT_TRUE(LeftNothingOpen(device, emu));
}

TEST_F(CardReaderTest, ReplyWhoseTransferEndedInAnErrorIsNoReply) {
    CUSB device = Module();
    Bytes frame = Framed(0x16, {0xD0});
    frame.resize(512);
    unsigned char reply[512] = {};
    for (const std::uintptr_t error : {platform::kErrorGenFailure, platform::kErrorOperationAborted}) {
        FailingTransfers transfers(error);
        unsigned short length = kUntouched;
        EXPECT_FALSE(device.RFFunction(frame.data(), 6, reply, &length, 0)) << error;
        EXPECT_EQ(length, 0);
        unsigned char version[254];
        EXPECT_EQ(device.ReadVersion(version, &length, 0), 0);
        EXPECT_EQ(length, 0);
        EXPECT_TRUE(LeftNothingOpen(device, emu));
    }
}

TEST_F(CardReaderTest, ReadThatCompletesAtOnceNeedsNoWait) {
    CUSB device = Module();
    emu.SetCompletion(emulator::Completion::Immediate);
    unsigned char version[254];
    unsigned short length = 0;
    EXPECT_EQ(device.ReadVersion(version, &length, 0), 1);
    EXPECT_EQ(length, 19);
    EXPECT_TRUE(Calls(CallKind::Wait).empty());
    EXPECT_TRUE(LeftNothingOpen(device, emu));
}

TEST(CardTransport, BlockingReadPipeIsReadWithoutWaiting) {
    for (std::uint8_t type : {8, 9, 12}) {
        emulator::Emulator emu;
        emulator::ModuleConfig config;
        config.type = type;
        emu.AddModule(config);
        CUSB device(type);
        unsigned char reply[4] = {};
        ASSERT_TRUE(device.Init(0, reply));
        emu.ResetLog();
        unsigned char serial[254];
        unsigned short length = 0;
        EXPECT_EQ(device.ReadSerial(serial, &length, 0), 1) << int(type);
        EXPECT_EQ(length, 4);
        for (const auto& open : emu.LogOf(CallKind::Open)) EXPECT_EQ(open.flags, 0u) << open.path;
        EXPECT_TRUE(emu.LogOf(CallKind::Wait).empty());
        EXPECT_TRUE(LeftNothingOpen(device, emu));
    }
}

TEST_F(CardReaderTest, CommonReplyHandling) {
    struct Case {
        const char* what;
        Bytes reply;
        unsigned char result;
        unsigned short length;
    };
    Bytes data254(254);
    for (int i = 0; i < 254; ++i) data254[i] = static_cast<std::uint8_t>(i);
    const Case cases[] = {
        {"refused", ReplyBlock(0x15, {1, 2, 3}), 0, 0},
        {"status only", ReplyBlock(0x00, {}), 1, 0},
        {"any status but 0x15 succeeds", ReplyBlock(0x25, {9}), 1, 1},
        {"length byte 0 carries no status", {0x02, 0x16, 0x00, 0x00, 0x03}, 0, 0},
        {"length byte 255", ReplyBlock(0x00, data254), 1, 254},
    };
    CUSB device = Module();
    for (const Case& c : cases) {
        Reader().QueueRawAnswer(c.reply);
        unsigned char data[254] = {};
        unsigned short length = kUntouched;
        EXPECT_EQ(device.ReadBlock(kKeyA, 1, 0, kTransportKey, data, &length, 0), c.result) << c.what;
        EXPECT_EQ(length, c.length) << c.what;
        if (c.length > 0) {
            EXPECT_EQ(Bytes(data, data + c.length), Bytes(c.reply.begin() + 4, c.reply.begin() + 4 + c.length));
        }
    }
    // RFFunction hands over all 260 bytes of the longest reply frame.
    Reader().QueueRawAnswer(ReplyBlock(0x00, data254));
    unsigned char frame[512] = {0x02, 0x16, 0x01, 0xD0, 0xD0, 0x03};
    unsigned char reply[512];
    unsigned short length = 0;
    ASSERT_TRUE(device.RFFunction(frame, 6, reply, &length, 0));
    EXPECT_EQ(length, 260);
    EXPECT_TRUE(LeftNothingOpen(device, emu));
}

TEST_F(CardReaderTest, OperationsWithoutStatusTestSucceedOnARefusal) {
    CUSB device = Module();
    for (auto run : {+[](CUSB& d) { return d.RfPowerOn(0); }, +[](CUSB& d) { return d.RfPowerOff(0); },
                     +[](CUSB& d) { return d.HaltA(0); }}) {
        Reader().QueueRawAnswer(ReplyBlock(0x15, {}));
        EXPECT_EQ(run(device), 1);
    }
    // MIC_ReadSerial even succeeds without any reply, and writes nothing.
    Reader().SetSilent(true);
    unsigned char serial[254] = {0x77};
    unsigned short length = kUntouched;
    EXPECT_EQ(device.MIC_ReadSerial(serial, &length, 0), 1);
    EXPECT_EQ(length, kUntouched);
    EXPECT_EQ(serial[0], 0x77);
    EXPECT_EQ(device.HaltA(0), 0);
    EXPECT_TRUE(LeftNothingOpen(device, emu));
}

TEST_F(CardReaderTest, ReadSerialSwitchesTheFieldOffAfterEveryRead) {
    CUSB device = Module();
    const Bytes powerOff{0x02, 0x16, 0x01, 0xCF, 0xCF, 0x03};
    unsigned char serial[254];
    unsigned short length = kUntouched;

    EXPECT_EQ(device.ReadSerial(serial, &length, 3), 1);
    const auto uid = Card().Uid();
    EXPECT_EQ(Bytes(serial, serial + length), Bytes(uid.begin(), uid.end()));
    EXPECT_FALSE(Reader().FieldOn());

    Reader().ClearExchanges();
    Reader().QueueRawAnswer(ReplyBlock(0x15, {}));
    EXPECT_EQ(device.ReadSerial(serial, &length, 3), 0);
    EXPECT_EQ(length, 0);
    ASSERT_EQ(Frames().size(), 2u);
    EXPECT_TRUE(CarriesFrame(Frames()[1], powerOff));

    Reader().ClearExchanges();
    Reader().SetSilent(true);
    EXPECT_EQ(device.ReadSerial(serial, &length, 3), 0);
    ASSERT_EQ(Frames().size(), 2u);
    EXPECT_TRUE(CarriesFrame(Frames()[1], powerOff));
    EXPECT_EQ(Frames()[1].index, 0);
    EXPECT_TRUE(LeftNothingOpen(device, emu));
}

TEST_F(CardReaderTest, EnvelopeCountDecidesTheFirstGenerationReply) {
    CUSB device = Module(18, 1);
    struct Case {
        unsigned count;
        bool result;
    };
    for (const Case c : {Case{0, true}, Case{510, true}, Case{511, false}, Case{600, false}}) {
        Bytes block(512);
        for (std::size_t i = 2; i < 512; ++i) block[i] = static_cast<std::uint8_t>(i);
        block[0] = static_cast<std::uint8_t>(c.count);
        block[1] = static_cast<std::uint8_t>(c.count >> 8);
        Reader().QueueRawAnswer(block);
        unsigned char frame[512] = {0x02, 0x00, 0x01, 0x00, 0x00, 0x03};
        std::vector<unsigned char> reply(512, 0xEE);
        unsigned short length = 0;
        EXPECT_EQ(device.B_RFFunction(frame, 6, reply.data(), &length, 0), c.result) << c.count;
        EXPECT_EQ(length, c.count);
        const std::size_t copied = c.result ? c.count : 0;
        EXPECT_EQ(Bytes(reply.begin(), reply.begin() + copied), Bytes(block.begin() + 2, block.begin() + 2 + copied));
        EXPECT_EQ(reply[copied], 0xEE) << c.count;
    }
    EXPECT_TRUE(LeftNothingOpen(device, emu));
}

TEST_F(CardReaderTest, FirstGenerationReplyTooShortForItsStatusOrSerialFails) {
    CUSB device = Module(18, 1);
    unsigned char serial48[48] = {};
    struct Case {
        Bytes frame;
        unsigned char result;
        unsigned short length;
    };
    const Case cases[] = {
        {{0x02, 0x00, 0x05}, 0, 0},                                 // no status byte
        {{0x02, 0x00, 0x05, 0x00, 0x11, 0x22}, 0, 0},               // serial cut short
        {{0x02, 0x00, 0x05, 0x25, 0x11, 0x22, 0x33, 0x44}, 1, 4},   // 0x25 is no refusal here
        {{0x02, 0x00, 0x05, 0x15, 0x11, 0x22, 0x33, 0x44}, 0, 0},
    };
    for (const Case& c : cases) {
        Reader().QueueRawAnswer(Envelope(c.frame));
        unsigned char serial[4] = {};
        unsigned short length = kUntouched;
        EXPECT_EQ(device.B_ReadSerial(serial, &length), c.result);
        EXPECT_EQ(length, c.length);
    }
    // Three bytes, one short of the status byte: no status-checked write may
    // take the zero behind them for an accepted status.
    const std::pair<const char*, std::function<unsigned char()>> writes[] = {
        {"B_WriteSectorContent", [&] { return device.B_WriteSectorContent(kKeyA, 1, kTransportKey, serial48); }},
        {"B_WriteSectorKeyContent", [&] { return device.B_WriteSectorKeyContent(1, kTransportKey, kTransportKey); }},
        {"B_WriteSectorFieldContent",
         [&] { return device.B_WriteSectorFieldContent(kKeyA, 1, 1, kTransportKey, serial48); }},
    };
    for (const auto& [name, write] : writes) {
        Reader().QueueRawAnswer(Envelope({0x02, 0x00, 0x05}));
        EXPECT_EQ(write(), 0) << name;
    }

    // An identification reply whose length byte claims more than arrived.
    Reader().QueueRawAnswer(Envelope({0x02, 0x00, 0x09, 0x00, 0x41, 0x42}));
    unsigned char version[254];
    unsigned short length = kUntouched;
    EXPECT_EQ(device.ReadVersion(version, &length, 0), 0);
    EXPECT_EQ(length, 0);
}

}  // namespace
}  // namespace fpcard::testing
