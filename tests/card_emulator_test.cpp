// The emulated reader and card on their own: frame checks, access bits and
// rules, the type A states and the block transport layer.

#include "support/CardReader.h"

namespace fpcard::testing {
namespace {

using emulator::AccessConditions;
using emulator::CardKind;
using emulator::KeyType;
using emulator::MifareClassicCard;
using emulator::TypeAState;

TEST_F(CardReaderTest, MalformedFramesAreAnsweredWithNak) {
    CUSB device = Module();
    const Bytes good = Framed(0x16, {0xD0});
    struct Case {
        const char* what;
        std::size_t at;
        std::uint8_t value;
    };
    const Case cases[] = {{"STX", 0, 0x05}, {"protocol", 1, 0x00}, {"length", 2, 0x00}, {"length past ETX", 2, 0x02},
                          {"check byte", 4, 0xD1}, {"ETX", 5, 0x04}};
    for (const Case& c : cases) {
        Bytes frame = good;
        frame[c.at] = c.value;
        frame.resize(512);
        unsigned char reply[512];
        unsigned short length = 0;
        ASSERT_TRUE(device.RFFunction(frame.data(), 6, reply, &length, 0)) << c.what;
        EXPECT_EQ(Bytes(reply, reply + length), ReplyBlock(0x15, {})) << c.what;
    }
}

TEST(CardAccessBits, EncodeAndDecodeBothWays) {
    struct Case {
        AccessConditions conditions;
        std::array<std::uint8_t, 3> bytes;
    };
    const Case cases[] = {
        {{0, 0, 0, 1}, {0xFF, 0x07, 0x80}},  // transport configuration
        {{0, 0, 0, 3}, {0x7F, 0x07, 0x88}},  // trailer 011
        {{6, 6, 6, 3}, {0x08, 0x77, 0x8F}},  // value blocks
        {{4, 2, 1, 0}, {0xDE, 0x1B, 0x42}},  // one condition bit per group
    };
    for (const Case& c : cases) {
        EXPECT_EQ(emulator::EncodeAccessBytes(c.conditions), c.bytes);
        const auto decoded = emulator::DecodeAccessBytes(c.bytes.data());
        ASSERT_TRUE(decoded);
        EXPECT_EQ(*decoded, c.conditions);
    }
    const std::uint8_t inconsistent[3] = {0xFF, 0x0F, 0x80};
    EXPECT_FALSE(emulator::DecodeAccessBytes(inconsistent));
}

// A card whose sector 1 has the given conditions, key A 0xA*, key B 0xB*.
MifareClassicCard CardWithSector1(const AccessConditions& conditions) {
    MifareClassicCard card(CardKind::Classic1K, 3);
    std::uint8_t* trailer = card.Memory().data() + 16 * 7;
    const auto access = emulator::EncodeAccessBytes(conditions);
    for (int i = 0; i < 6; ++i) {
        trailer[i] = static_cast<std::uint8_t>(0xA0 + i);
        trailer[10 + i] = static_cast<std::uint8_t>(0xB0 + i);
    }
    std::copy(access.begin(), access.end(), trailer + 6);
    card.FieldChanged(true);
    card.Activate();
    return card;
}

const emulator::CardKey kA{0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5};
const emulator::CardKey kB{0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5};

TEST(CardAccessRules, DataBlocksFollowTheirCondition) {
    // Condition, key, then read / write / increment / decrement allowed.
    struct Case {
        std::uint8_t condition;
        KeyType key;
        bool read, write, increment, decrement;
    };
    const Case cases[] = {
        {0, KeyType::A, true, true, true, true},    {2, KeyType::B, true, false, false, false},
        {4, KeyType::A, true, false, false, false}, {4, KeyType::B, true, true, false, false},
        {6, KeyType::A, true, false, false, true},  {6, KeyType::B, true, true, true, true},
        {1, KeyType::B, true, false, false, true},  {3, KeyType::A, false, false, false, false},
        {3, KeyType::B, true, true, false, false},  {5, KeyType::B, true, false, false, false},
        {7, KeyType::B, false, false, false, false},
    };
    for (const Case& c : cases) {
        // Blocks 4 and 5 under the condition; key B secret, so usable.
        MifareClassicCard card = CardWithSector1({c.condition, c.condition, 0, 3});
        // Block 5 is a value block of 7 for the value operations.
        const std::uint8_t value7[16] = {7, 0, 0, 0, 0xF8, 0xFF, 0xFF, 0xFF, 7, 0, 0, 0, 5, 0xFA, 5, 0xFA};
        std::copy(std::begin(value7), std::end(value7), card.Memory().begin() + 16 * 5);
        ASSERT_TRUE(card.Authenticate(1, c.key, c.key == KeyType::A ? kA : kB));
        const std::vector<std::uint8_t> before = card.Memory();

        const std::string where = "condition " + std::to_string(c.condition) + (c.key == KeyType::A ? " A" : " B");
        EXPECT_EQ(card.ReadBlock(4).has_value(), c.read) << where;
        EXPECT_EQ(card.WriteBlock(4, emulator::CardBlock{1}), c.write) << where;
        EXPECT_EQ(card.ChangeValue(5, 1, true), c.increment) << where;
        EXPECT_EQ(card.ChangeValue(5, 1, false), c.decrement) << where;
        if (!c.write && !c.increment && !c.decrement) {
            EXPECT_EQ(card.Memory(), before) << where;
        }
    }
}

TEST(CardAccessRules, TrailerPartsFollowTheTrailerCondition) {
    // Trailer 011: key B writes keys and access bits, key A may only read the access bits.
    MifareClassicCard card = CardWithSector1({0, 0, 0, 3});
    ASSERT_TRUE(card.Authenticate(1, KeyType::A, kA));
    auto trailer = card.ReadBlock(7);
    ASSERT_TRUE(trailer);
    EXPECT_EQ((*trailer)[0], 0);   // key A never
    EXPECT_EQ((*trailer)[6], 0x7F);
    EXPECT_EQ((*trailer)[10], 0);  // key B not readable
    emulator::CardBlock changed{};
    std::copy(card.Memory().begin() + 16 * 7, card.Memory().begin() + 16 * 8, changed.begin());
    changed[0] = 0x01;
    EXPECT_FALSE(card.WriteTrailer(1, changed));
    ASSERT_TRUE(card.Authenticate(1, KeyType::B, kB));
    EXPECT_TRUE(card.WriteTrailer(1, changed));
    EXPECT_EQ(card.Memory()[16 * 7], 0x01);

    // Trailer 010: key B is readable and therefore no key.
    MifareClassicCard readable = CardWithSector1({0, 0, 0, 2});
    EXPECT_FALSE(readable.Authenticate(1, KeyType::B, kB));
    EXPECT_EQ(readable.State(), TypeAState::Halt);
    readable.Activate();
    ASSERT_TRUE(readable.Authenticate(1, KeyType::A, kA));
    EXPECT_EQ((*readable.ReadBlock(7))[10], 0xB0);
}

TEST(CardTypeA, StatesOfTheCard) {
    MifareClassicCard card(CardKind::Classic4K, 9);
    EXPECT_FALSE(card.Request(true));  // no field
    card.FieldChanged(true);
    EXPECT_FALSE(card.Select());       // IDLE: not ready
    EXPECT_EQ(card.Request(false), (std::array<std::uint8_t, 2>{0x02, 0x00}));
    const auto selected = card.Select();
    ASSERT_TRUE(selected);
    EXPECT_EQ(selected->back(), 0x18);  // a plain 4K card
    EXPECT_TRUE(card.Halt());
    EXPECT_FALSE(card.Request(false));
    EXPECT_TRUE(card.Request(true));
    card.FieldChanged(false);
    card.FieldChanged(true);
    EXPECT_EQ(card.State(), TypeAState::Idle);
    // Block 0 of a fresh card.
    const auto uid = card.Uid();
    const std::uint8_t* block0 = card.Memory().data();
    EXPECT_TRUE(std::equal(uid.begin(), uid.end(), block0));
    EXPECT_EQ(block0[4], uid[0] ^ uid[1] ^ uid[2] ^ uid[3]);
    EXPECT_EQ(block0[5], 0x18);
    EXPECT_NE(MifareClassicCard(CardKind::Classic1K, 1).Uid(), MifareClassicCard(CardKind::Classic1K, 2).Uid());
}

// REQA and WUPA in each state: a READY or ACTIVE card stays silent and
// falls back to where the wake-up found it (IDLE, or HALT), losing its
// authentication; a card in block transport stays silent and keeps its
// session.
TEST(CardTypeA, RequestsInEachState) {
    enum class From { PowerOff, Idle, Ready, ReadyFromHalt, Halt, Active, ActiveFromHalt, Protocol };
    struct Case {
        const char* what;
        From from;
        bool wakeUp;
        bool answers;
        TypeAState after;
    };
    const Case cases[] = {
        {"REQA, no field", From::PowerOff, false, false, TypeAState::PowerOff},
        {"WUPA, no field", From::PowerOff, true, false, TypeAState::PowerOff},
        {"REQA, IDLE", From::Idle, false, true, TypeAState::Ready},
        {"WUPA, IDLE", From::Idle, true, true, TypeAState::Ready},
        {"REQA, READY", From::Ready, false, false, TypeAState::Idle},
        {"WUPA, READY", From::Ready, true, false, TypeAState::Idle},
        {"REQA, READY woken from HALT", From::ReadyFromHalt, false, false, TypeAState::Halt},
        {"WUPA, READY woken from HALT", From::ReadyFromHalt, true, false, TypeAState::Halt},
        {"REQA, HALT", From::Halt, false, false, TypeAState::Halt},
        {"WUPA, HALT", From::Halt, true, true, TypeAState::Ready},
        {"REQA, ACTIVE", From::Active, false, false, TypeAState::Idle},
        {"WUPA, ACTIVE", From::Active, true, false, TypeAState::Idle},
        {"REQA, ACTIVE woken from HALT", From::ActiveFromHalt, false, false, TypeAState::Halt},
        {"WUPA, ACTIVE woken from HALT", From::ActiveFromHalt, true, false, TypeAState::Halt},
        {"REQA, block transport", From::Protocol, false, false, TypeAState::Protocol},
        {"WUPA, block transport", From::Protocol, true, false, TypeAState::Protocol},
    };
    const emulator::CardKey key{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const std::uint8_t getChallenge[] = {0x00, 0x84, 0x00, 0x00, 0x08};
    for (const Case& c : cases) {
        MifareClassicCard card(CardKind::Classic1KIso14443_4, 3);
        if (c.from != From::PowerOff) card.FieldChanged(true);
        if (c.from == From::Halt || c.from == From::ReadyFromHalt || c.from == From::ActiveFromHalt) {
            ASSERT_TRUE(card.Activate() && card.Halt()) << c.what;
        }
        if (c.from == From::Ready || c.from == From::ReadyFromHalt) {
            ASSERT_TRUE(card.Request(true)) << c.what;
        }
        if (c.from == From::Active || c.from == From::ActiveFromHalt) {
            ASSERT_TRUE(card.Activate() && card.Authenticate(1, KeyType::A, key)) << c.what;
        }
        if (c.from == From::Protocol) {
            ASSERT_TRUE(card.Activate() && card.Rats(0x80)) << c.what;
        }

        EXPECT_EQ(card.Request(c.wakeUp).has_value(), c.answers) << c.what;
        EXPECT_EQ(card.State(), c.after) << c.what;
        if (c.from == From::Active || c.from == From::ActiveFromHalt) {
            // Woken and selected again, the card wants the sector opened anew.
            ASSERT_TRUE(card.Activate()) << c.what;
            EXPECT_FALSE(card.ReadBlock(4)) << c.what;
        }
        if (c.from == From::Protocol) {
            const auto answer = card.Block(0x02, 0, getChallenge, sizeof getChallenge);
            ASSERT_TRUE(answer) << c.what;
            EXPECT_EQ(Bytes(answer->end() - 2, answer->end()), (Bytes{0x90, 0x00})) << c.what;
        }
    }
}

// A READY or ACTIVE MIFARE Classic card takes no frame but its own: an
// ISO/IEC 14443-4 one (RATS, PPS, S(DESELECT), R(NAK), an I-block), a
// second anticollision once selected, or HLTA before it, is an error that
// sends it back, silent, to where the wake-up found it, losing its
// authentication.
TEST(CardTypeA, ReadyOrActiveCardFallsBackOnAFrameItDoesNotTake) {
    enum class Frame { Select, Halt, Rats, Pps, Deselect, Nak, IBlock };
    struct Case {
        const char* what;
        Frame frame;
    };
    const Case frames[] = {
        {"SELECT", Frame::Select},        {"HLTA", Frame::Halt},   {"RATS", Frame::Rats},
        {"PPS", Frame::Pps},              {"S(DESELECT)", Frame::Deselect},
        {"R(NAK)", Frame::Nak},           {"I-block", Frame::IBlock},
    };
    const emulator::CardKey key{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const std::uint8_t getChallenge[] = {0x00, 0x84, 0x00, 0x00, 0x08};
    for (const bool active : {false, true}) {
        for (const bool fromHalt : {false, true}) {
            for (const Case& c : frames) {
                // SELECT of a READY card and HLTA of an ACTIVE one are its own.
                if ((c.frame == Frame::Select && !active) || (c.frame == Frame::Halt && active)) continue;
                const std::string what = std::string(c.what) + (active ? ", ACTIVE" : ", READY") +
                                         (fromHalt ? " woken from HALT" : "");
                MifareClassicCard card(CardKind::Classic1K, 3);
                card.FieldChanged(true);
                if (fromHalt) {
                    ASSERT_TRUE(card.Activate() && card.Halt()) << what;
                }
                ASSERT_TRUE(card.Request(true)) << what;
                if (active) {
                    ASSERT_TRUE(card.Select() && card.Authenticate(1, KeyType::A, key)) << what;
                }

                bool answered = false;
                switch (c.frame) {
                case Frame::Select: answered = card.Select().has_value(); break;
                case Frame::Halt: answered = card.Halt(); break;
                case Frame::Rats: answered = card.Rats(0x80).has_value(); break;
                case Frame::Pps: answered = card.Pps(0xD0, 0x11, 0x00).has_value(); break;
                case Frame::Deselect: answered = card.Block(0xCA, 0, nullptr, 0).has_value(); break;
                case Frame::Nak: answered = card.Block(0xBA, 0, nullptr, 0).has_value(); break;
                case Frame::IBlock:
                    answered = card.Block(0x0A, 0, getChallenge, sizeof getChallenge).has_value();
                    break;
                }
                EXPECT_FALSE(answered) << what;
                EXPECT_EQ(card.State(), fromHalt ? TypeAState::Halt : TypeAState::Idle) << what;
                ASSERT_TRUE(card.Activate()) << what;
                EXPECT_FALSE(card.ReadBlock(4)) << what;  // the sector wants opening anew
            }
        }
    }
}

TEST(CardBlockTransport, BlocksChainingAndProtocolErrors) {
    MifareClassicCard card(CardKind::Classic1KIso14443_4, 5);
    card.FieldChanged(true);
    card.Activate();
    EXPECT_FALSE(card.Rats(0x5F));  // CID 15 is reserved
    ASSERT_TRUE(card.Rats(0x52));
    EXPECT_FALSE(card.Pps(0xD0, 0x11, 0x00));  // another CID
    EXPECT_FALSE(card.Pps(0xD2, 0x11, 0x09));  // different divisors each way
    ASSERT_TRUE(card.Pps(0xD2, 0x11, 0x05));
    EXPECT_FALSE(card.Pps(0xD2, 0x01, 0x00));  // only once

    // A chained GET CHALLENGE: R(ACK) for the first part, the answer for the last.
    const std::uint8_t head[2] = {0x00, 0x84};
    const std::uint8_t tail[3] = {0x00, 0x00, 0x08};
    auto ack = card.Block(0x1A, 2, head, 2);
    ASSERT_TRUE(ack);
    EXPECT_EQ(*ack, (Bytes{0xAA, 0x02}));
    auto answer = card.Block(0x0B, 2, tail, 3);
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->size(), 2u + 8u + 2u);
    EXPECT_EQ((*answer)[0], 0x0B);
    EXPECT_EQ(Bytes(answer->end() - 2, answer->end()), (Bytes{0x90, 0x00}));
    // R(NAK) with the card's block number brings the last answer again; with
    // the other one (the reader moved on: it asks whether the card is there)
    // R(ACK) with the card's number, and the session goes on unchanged.
    EXPECT_EQ(card.Block(0xBB, 2, nullptr, 0), answer);
    EXPECT_EQ(card.Block(0xBA, 2, nullptr, 0), (Bytes{0xAB, 0x02}));
    EXPECT_EQ(card.Block(0xBB, 2, nullptr, 0), answer);

    struct Apdu {
        Bytes command;
        Bytes status;
    };
    const Apdu apdus[] = {{{0x00, 0xA4}, {0x67, 0x00}},
                          {{0x80, 0xA4, 0x04, 0x00, 0x00}, {0x6E, 0x00}},
                          {{0x00, 0xA4, 0x00, 0x00, 0x00}, {0x6A, 0x86}},
                          {{0x00, 0xA4, 0x04, 0x00, 0x09, 0xF0}, {0x67, 0x00}},
                          {{0x00, 0xB0, 0x00, 0x00, 0x04}, {0x69, 0x86}},
                          {{0x00, 0x84, 0x00, 0x00, 0x00}, {0x67, 0x00}},
                          {{0x00, 0xCA, 0x00, 0x00, 0x00}, {0x6D, 0x00}}};
    for (const Apdu& apdu : apdus) {
        auto reply = card.Block(0x02, 2, apdu.command.data(), apdu.command.size());
        ASSERT_TRUE(reply);
        EXPECT_EQ(Bytes(reply->end() - 2, reply->end()), apdu.status);
    }
    EXPECT_FALSE(card.Block(0x06, 2, tail, 3));  // NAD is not supported
    EXPECT_FALSE(card.Block(0xF2, 2, nullptr, 0));  // S(WTX) comes only from the card
    EXPECT_EQ(*card.Block(0xC2, 2, nullptr, 0), Bytes{0xC2});
    EXPECT_EQ(card.State(), TypeAState::Halt);
}

// What each kind of card answers, and that block 0 says the same.
TEST(CardKinds, SelectRatsAndBlockZeroAgree) {
    struct Case {
        CardKind kind;
        std::uint8_t sak;
        std::uint8_t atqa;
        std::size_t blocks;
        bool rats;
    };
    const Case cases[] = {{CardKind::Classic1K, 0x08, 0x04, 64, false},
                          {CardKind::Classic4K, 0x18, 0x02, 256, false},
                          {CardKind::Classic1KIso14443_4, 0x28, 0x04, 64, true},
                          {CardKind::Classic4KIso14443_4, 0x38, 0x02, 256, true},
                          {CardKind::Iso14443_4, 0x20, 0x04, 0, true}};
    for (const Case& c : cases) {
        MifareClassicCard card(c.kind, 4);
        card.FieldChanged(true);
        const auto atqa = card.Request(false);
        ASSERT_TRUE(atqa);
        EXPECT_EQ((*atqa)[0], c.atqa);
        const auto selected = card.Select();
        ASSERT_TRUE(selected);
        EXPECT_EQ(selected->back(), c.sak);
        EXPECT_EQ(card.BlockCount(), c.blocks);
        EXPECT_EQ(card.Rats(0x80).has_value(), c.rats) << int(c.sak);
        if (c.blocks > 0) {
            EXPECT_EQ(card.Memory()[5], c.sak);
            EXPECT_EQ(card.Memory()[6], c.atqa);
        } else {
            EXPECT_FALSE(card.Authenticate(0, KeyType::A, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
        }
    }
    // Switching a card to plain MIFARE Classic rewrites block 0 with it.
    MifareClassicCard card(CardKind::Classic1KIso14443_4, 4);
    card.SetIso14443_4(false);
    EXPECT_EQ(card.Kind(), CardKind::Classic1K);
    EXPECT_EQ(card.Memory()[5], 0x08);
}

TEST(CardKinds, LoadedMemoryBringsItsUid) {
    MifareClassicCard first(CardKind::Classic1K, 1);
    MifareClassicCard second(CardKind::Classic1K, 2);
    std::vector<std::uint8_t> content = first.Memory();
    content[5] = 0x28;  // a state saved when the card still claimed ISO/IEC 14443-4
    ASSERT_TRUE(second.LoadMemory(content));
    EXPECT_EQ(second.Uid(), first.Uid());
    EXPECT_EQ(second.Memory()[5], 0x08);
    EXPECT_FALSE(second.LoadMemory(std::vector<std::uint8_t>(4096)));
}

// The card's answer in chained blocks, each after the reader's R(ACK),
// and its requests for more time before it.
TEST(CardBlockTransport, ChainedAnswersAndWaitingTimeExtensions) {
    MifareClassicCard card(CardKind::Iso14443_4, 5);
    card.FieldChanged(true);
    card.Activate();
    card.SetAnswerChunk(4);
    card.SetWaitingTimeExtensions(2, 3);
    ASSERT_TRUE(card.Rats(0x80));
    const std::uint8_t challenge[5] = {0x00, 0x84, 0x00, 0x00, 0x08};
    EXPECT_EQ(*card.Block(0x02, 0, challenge, 5), (Bytes{0xF2, 0x03}));
    EXPECT_FALSE(card.Block(0x03, 0, challenge, 5));  // no new APDU while waiting
    const std::uint8_t wrong[1] = {0x01};
    EXPECT_FALSE(card.Block(0xF2, 0, wrong, 1));      // the multiplier must be echoed
    const std::uint8_t wtxm[1] = {0x03};
    EXPECT_EQ(*card.Block(0xF2, 0, wtxm, 1), (Bytes{0xF2, 0x03}));
    Bytes answer;
    auto block = card.Block(0xF2, 0, wtxm, 1);
    ASSERT_TRUE(block);
    EXPECT_EQ((*block)[0], 0x12);  // I(0), chaining
    std::uint8_t number = 0;
    for (;;) {
        answer.insert(answer.end(), block->begin() + 1, block->end());
        if (((*block)[0] & 0x10) == 0) break;
        // A repeated R(ACK) with the same number brings the same block.
        EXPECT_EQ(*card.Block(static_cast<std::uint8_t>(0xA2 | number), 0, nullptr, 0), *block);
        number ^= 1;
        block = card.Block(static_cast<std::uint8_t>(0xA2 | number), 0, nullptr, 0);
        ASSERT_TRUE(block);
        EXPECT_EQ((*block)[0] & 0x01, number);
    }
    ASSERT_EQ(answer.size(), 10u);  // 8 bytes and the status word, in blocks of 4
    EXPECT_EQ(Bytes(answer.end() - 2, answer.end()), (Bytes{0x90, 0x00}));
}

}  // namespace
}  // namespace fpcard::testing
