// fpcard card apdu: ISO 7816-4 commands to an ISO/IEC 14443-4 card. The
// card is woken, selected and opened with RATS, each APDU travels in
// I-blocks (chained when longer than the card takes) with the block number
// toggled after every answer, and S(DESELECT) closes the exchange.

#include "CardAccess.h"
#include "CardCommands.h"
#include "ToolError.h"

#include <fpcard/Constants.h>

#include <cstdio>

namespace fpcard::tool {
namespace {

constexpr unsigned char kFsdi = 8;  // we take blocks of up to 256 bytes
constexpr unsigned char kCid = 0;
constexpr std::uint8_t kSakIso14443_4 = 0x20;
constexpr std::uint8_t kPcbIBlock = 0x0A;     // I-block, CID follows
constexpr std::uint8_t kPcbRAck = 0xAA;       // R(ACK), CID follows
constexpr std::uint8_t kPcbChaining = 0x10;
constexpr std::uint8_t kPcbCidFollows = 0x08;
constexpr std::uint8_t kPcbBlockNumber = 0x01;
// A reader frame carries at most 252 bytes of information field.
constexpr std::size_t kMostInfPerFrame = 252;
// PCB, CID and the two CRC bytes count against the card's frame size.
constexpr std::size_t kBlockOverhead = 4;

bool IsIBlock(std::uint8_t pcb) { return (pcb & 0xE2) == 0x02; }
bool IsRAck(std::uint8_t pcb) { return (pcb & 0xF6) == 0xA2; }

// The card's frame size from its ATS (TL, T0 with FSCI in its low nibble).
std::size_t FrameSizeOf(const Bytes& ats) {
    static const std::size_t kFrameSizes[] = {16, 24, 32, 40, 48, 64, 96, 128, 256};
    const unsigned fsci = ats.size() >= 2 && ats[0] >= 2 ? (ats[1] & 0x0F) : 2;
    return kFrameSizes[fsci < 9 ? fsci : 8];
}

class BlockTransport {
public:
    BlockTransport(CardSession& card, std::size_t frameSize)
        : card_(card), mostInf_(std::min(kMostInfPerFrame, frameSize - kBlockOverhead)) {}

    Bytes Transceive(const Bytes& apdu) {
        Bytes answer;
        for (std::size_t offset = 0;;) {
            const std::size_t chunk = std::min(mostInf_, apdu.size() - offset);
            const bool last = offset + chunk == apdu.size();
            answer = Exchange(static_cast<std::uint8_t>(kPcbIBlock | blockNumber_ | (last ? 0 : kPcbChaining)),
                              apdu.data() + offset, chunk);
            if (last) break;
            if (!IsRAck(answer[0]) || (answer[0] & kPcbBlockNumber) != blockNumber_)
                Unexpected(answer[0], "an acknowledgement of a chained block");
            blockNumber_ ^= 1;
            offset += chunk;
        }
        Bytes response;
        for (;;) {
            const std::uint8_t pcb = answer[0];
            if (!IsIBlock(pcb) || (pcb & kPcbBlockNumber) != blockNumber_) Unexpected(pcb, "an I-block");
            const std::size_t header = (pcb & kPcbCidFollows) ? 2 : 1;
            if (answer.size() > header) response.insert(response.end(), answer.begin() + header, answer.end());
            blockNumber_ ^= 1;
            if (!(pcb & kPcbChaining)) return response;
            answer = Exchange(static_cast<std::uint8_t>(kPcbRAck | blockNumber_), nullptr, 0);
        }
    }

private:
    Bytes Exchange(std::uint8_t pcb, const std::uint8_t* inf, std::size_t length) {
        unsigned char block[kMostInfPerFrame] = {};
        std::copy(inf, inf + length, block);
        unsigned char data[READER_MAX_DATA] = {};
        unsigned short received = 0;
        card_.Check(card_.Device().BlockFormat(pcb, kCid, block, static_cast<unsigned char>(length), data, &received, 0),
                    "the card did not answer the block");
        if (received == 0) Fail("the card answered with an empty block");
        return Bytes(data, data + received);
    }

    [[noreturn]] void Unexpected(std::uint8_t pcb, const char* expected) {
        Fail("the card answered with the block PCB " + HexString(&pcb, 1) + " where " + expected + " was due");
    }

    CardSession& card_;
    std::size_t mostInf_;
    std::uint8_t blockNumber_ = 0;
};

Bytes OpenBlockTransport(CardSession& card) {
    CUSB& device = card.Device();
    unsigned char data[READER_MAX_DATA] = {};
    unsigned short length = 0;
    card.Check(device.RfPowerOn(0), "cannot switch the RF field on");
    card.Check(device.WupA(data, &length, 0), "no card answers in the reader's field");
    card.Check(device.Select(data, &length, 0), "cannot select the card");
    const std::uint8_t sak = length > 0 ? data[length - 1] : 0;
    if (!(sak & kSakIso14443_4))
        Fail("the card (SAK " + HexString(&sak, 1) + ") does not speak ISO/IEC 14443-4 and takes no APDUs");
    card.Check(device.Rats(kFsdi, kCid, data, &length, 0), "the card did not answer RATS");
    return Bytes(data, data + length);
}

void RunApdu(Invocation& invocation) {
    std::vector<Bytes> apdus;
    for (const std::string& text : invocation.Args().Positionals()) apdus.push_back(ParseHex(text, "the APDU"));
    CardSession card(invocation);
    const Bytes ats = OpenBlockTransport(card);
    std::printf("ATS %s\n", HexString(ats).c_str());

    unsigned char data[READER_MAX_DATA] = {};
    unsigned short length = 0;
    try {
        BlockTransport transport(card, FrameSizeOf(ats));
        for (const Bytes& apdu : apdus) {
            std::printf("> %s\n", HexString(apdu).c_str());
            std::printf("< %s\n", HexString(transport.Transceive(apdu)).c_str());
        }
    } catch (const ToolError&) {
        card.Device().Deselect(kCid, data, &length, 0);
        throw;
    }
    card.Check(card.Device().Deselect(kCid, data, &length, 0), "cannot deselect the card");
}

}  // namespace

Command CardApduCommand() {
    return Leaf("apdu", "HEX...", "send APDUs to an ISO/IEC 14443-4 card",
                "Wakes and selects the card, opens block transport with RATS, sends each APDU (hex) in I-blocks with\n"
                "the block number toggled after every answer, chaining blocks longer than the card takes, prints\n"
                "each response (data and status word), and closes with S(DESELECT).",
                RunApdu, {}, 1, -1);
}

}  // namespace fpcard::tool
