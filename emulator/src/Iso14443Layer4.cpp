// The ISO/IEC 14443-4 layer of the emulated card: RATS opens block
// transport with a CID, PPS may follow once, I-blocks carry ISO 7816-4
// commands, S(DESELECT) closes it and sends the card to HALT.

#include <fpcard/emulator/Card.h>

namespace fpcard::emulator {

namespace {

// TL 5; T0: TA, TB, TC present, FSCI 8 (256 bytes); TA: same divisor both
// ways, 212 and 424 kbit/s; TB: FWI 7, SFGI 0; TC: CID supported.
const std::vector<std::uint8_t> kAts{0x05, 0x78, 0xB3, 0x70, 0x02};
constexpr std::uint8_t kCidReserved = 0x0F;
constexpr std::uint8_t kPpssStart = 0xD0;
constexpr std::uint8_t kPps1Follows = 0x10;

constexpr std::uint8_t kPcbCidFollows = 0x08;
constexpr std::uint8_t kPcbNadFollows = 0x04;
constexpr std::uint8_t kPcbChaining = 0x10;
constexpr std::uint8_t kPcbBlockNumber = 0x01;

bool IsIBlock(std::uint8_t pcb) { return (pcb & 0xE2) == 0x02; }
bool IsRBlock(std::uint8_t pcb) { return (pcb & 0xE6) == 0xA2; }
bool IsDeselect(std::uint8_t pcb) { return (pcb & 0xF7) == 0xC2; }

}  // namespace

void MifareClassicCard::ResetLayer4() {
    if (state_ == TypeAState::Protocol) state_ = TypeAState::Active;
    ppsAllowed_ = false;
    chain_.clear();
    lastAnswer_.clear();
    applicationSelected_ = false;
}

std::optional<std::vector<std::uint8_t>> MifareClassicCard::Rats(std::uint8_t parameter) {
    const std::uint8_t cid = parameter & 0x0F;
    if (!iso14443_4_ || state_ != TypeAState::Active || cid == kCidReserved) return std::nullopt;
    state_ = TypeAState::Protocol;
    cid_ = cid;
    ppsAllowed_ = true;
    return kAts;
}

std::optional<std::uint8_t> MifareClassicCard::Pps(std::uint8_t ppss, std::uint8_t pps0, std::uint8_t pps1) {
    if (state_ != TypeAState::Protocol || !ppsAllowed_ || ppss != (kPpssStart | cid_)) return std::nullopt;
    if ((pps0 & ~kPps1Follows) != 0x01) return std::nullopt;
    if (pps0 & kPps1Follows) {
        const int dsi = (pps1 >> 2) & 3;
        const int dri = pps1 & 3;
        // The ATS offers the same divisor both ways, up to 424 kbit/s.
        if ((pps1 & 0xF0) != 0 || dsi != dri || dsi > 2) return std::nullopt;
    }
    ppsAllowed_ = false;
    return ppss;
}

std::optional<std::vector<std::uint8_t>> MifareClassicCard::Block(std::uint8_t pcb, std::uint8_t cid,
                                                                  const std::uint8_t* inf, std::size_t infLength) {
    // A block for another CID is not for this card.
    if (state_ != TypeAState::Protocol || cid != cid_) return std::nullopt;
    ppsAllowed_ = false;
    std::vector<std::uint8_t> answer;
    auto header = [&](std::uint8_t answerPcb) {
        answer.push_back(static_cast<std::uint8_t>(answerPcb | (pcb & kPcbCidFollows)));
        if (pcb & kPcbCidFollows) answer.push_back(cid_);
    };

    if (IsDeselect(pcb)) {
        header(0xC2);
        ResetLayer4();
        session_ = {};
        state_ = TypeAState::Halt;
        return answer;
    }
    if (IsRBlock(pcb)) {
        if (lastAnswer_.empty()) return std::nullopt;
        return lastAnswer_;
    }
    if (!IsIBlock(pcb) || (pcb & kPcbNadFollows)) return std::nullopt;

    const std::uint8_t blockNumber = pcb & kPcbBlockNumber;
    chain_.insert(chain_.end(), inf, inf + infLength);
    if (pcb & kPcbChaining) {
        header(static_cast<std::uint8_t>(0xA2 | blockNumber));  // R(ACK)
        return answer;
    }
    header(static_cast<std::uint8_t>(0x02 | blockNumber));
    const std::vector<std::uint8_t> response = RunApdu(chain_.data(), chain_.size());
    chain_.clear();
    answer.insert(answer.end(), response.begin(), response.end());
    lastAnswer_ = answer;
    return answer;
}

}  // namespace fpcard::emulator
