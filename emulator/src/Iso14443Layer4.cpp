// The ISO/IEC 14443-4 layer of the emulated card: RATS opens block
// transport with a CID, PPS may follow once, I-blocks carry ISO 7816-4
// commands, S(DESELECT) closes it and sends the card to HALT. Before RATS
// these frames are errors that send a READY or ACTIVE card back to IDLE
// (or HALT).

#include <fpcard/emulator/Card.h>

#include <algorithm>

namespace fpcard::emulator {

namespace {

// T0: TA, TB, TC present, with the card's FSCI (8: 256 bytes); TA: same
// divisor both ways, 212 and 424 kbit/s; TB: FWI 7, SFGI 0; TC: CID supported.
constexpr std::uint8_t kAtsT0 = 0x70;
constexpr std::uint8_t kAtsTa = 0xB3;
constexpr std::uint8_t kAtsTb = 0x70;
constexpr std::uint8_t kAtsTc = 0x02;
constexpr std::uint8_t kCidReserved = 0x0F;
constexpr std::uint8_t kPpssStart = 0xD0;
constexpr std::uint8_t kPps1Follows = 0x10;

constexpr std::uint8_t kPcbCidFollows = 0x08;
constexpr std::uint8_t kPcbNadFollows = 0x04;
constexpr std::uint8_t kPcbChaining = 0x10;
constexpr std::uint8_t kPcbBlockNumber = 0x01;
constexpr std::uint8_t kPcbWtx = 0xF2;
// PCB, CID and CRC count against the reader's frame size.
constexpr std::size_t kBlockOverhead = 4;
constexpr std::size_t kFrameSizes[] = {16, 24, 32, 40, 48, 64, 96, 128, 256};

bool IsIBlock(std::uint8_t pcb) { return (pcb & 0xE2) == 0x02; }
bool IsRBlock(std::uint8_t pcb) { return (pcb & 0xE6) == 0xA2; }
bool IsDeselect(std::uint8_t pcb) { return (pcb & 0xF7) == 0xC2; }
bool IsWtx(std::uint8_t pcb) { return (pcb & 0xF7) == kPcbWtx; }

}  // namespace

void MifareClassicCard::ResetLayer4() {
    if (state_ == TypeAState::Protocol) state_ = TypeAState::Active;
    ppsAllowed_ = false;
    blockNumber_ = 1;
    chain_.clear();
    pending_.clear();
    lastAnswer_.clear();
    wtxLeft_ = 0;
    applicationSelected_ = false;
}

std::optional<std::vector<std::uint8_t>> MifareClassicCard::Rats(std::uint8_t parameter) {
    const std::uint8_t cid = parameter & 0x0F;
    if (state_ == TypeAState::Ready || (state_ == TypeAState::Active && !iso14443_4_)) {
        FallBack();  // not a command of a plain MIFARE Classic card
        return std::nullopt;
    }
    if (state_ != TypeAState::Active || cid == kCidReserved) return std::nullopt;
    state_ = TypeAState::Protocol;
    cid_ = cid;
    fsdi_ = static_cast<std::uint8_t>(std::min(parameter >> 4, 8));
    ppsAllowed_ = true;
    blockNumber_ = 1;
    return std::vector<std::uint8_t>{0x05, static_cast<std::uint8_t>(kAtsT0 | std::min<std::uint8_t>(fsci_, 8)),
                                     kAtsTa, kAtsTb, kAtsTc};
}

std::optional<std::uint8_t> MifareClassicCard::Pps(std::uint8_t ppss, std::uint8_t pps0, std::uint8_t pps1) {
    if (state_ != TypeAState::Protocol) {
        FallBack();
        return std::nullopt;
    }
    if (!ppsAllowed_ || ppss != (kPpssStart | cid_)) return std::nullopt;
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

std::vector<std::uint8_t> MifareClassicCard::NextAnswerBlock(std::uint8_t pcb) {
    std::size_t most = kFrameSizes[fsdi_] - kBlockOverhead;
    if (answerChunk_ != 0) most = std::min(most, answerChunk_);
    const std::size_t count = std::min(most, pending_.size());
    const bool more = count < pending_.size();
    std::vector<std::uint8_t> answer;
    answer.push_back(static_cast<std::uint8_t>(0x02 | blockNumber_ | (more ? kPcbChaining : 0) | (pcb & kPcbCidFollows)));
    if (pcb & kPcbCidFollows) answer.push_back(cid_);
    answer.insert(answer.end(), pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(count));
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(count));
    lastAnswer_ = answer;
    return answer;
}

std::vector<std::uint8_t> MifareClassicCard::WaitingTimeRequest(std::uint8_t pcb) const {
    std::vector<std::uint8_t> answer{static_cast<std::uint8_t>(kPcbWtx | (pcb & kPcbCidFollows))};
    if (pcb & kPcbCidFollows) answer.push_back(cid_);
    answer.push_back(wtxm_);
    return answer;
}

std::optional<std::vector<std::uint8_t>> MifareClassicCard::Block(std::uint8_t pcb, std::uint8_t cid,
                                                                  const std::uint8_t* inf, std::size_t infLength) {
    // Outside block transport a block is no command of the card; in it, a
    // block for another CID is not for this card.
    if (state_ != TypeAState::Protocol) {
        FallBack();
        return std::nullopt;
    }
    if (cid != cid_) return std::nullopt;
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
    if (IsWtx(pcb)) {
        // The reader's answer to S(WTX): it must echo the multiplier.
        if (wtxLeft_ == 0 || infLength != 1 || (inf[0] & 0x3F) != (wtxm_ & 0x3F)) return std::nullopt;
        if (--wtxLeft_ > 0) return WaitingTimeRequest(pcb);
        return NextAnswerBlock(pcb);
    }
    if (IsRBlock(pcb)) {
        // R(ACK) with the other block number asks for the next chained
        // block; R(NAK) with the other block number is answered with R(ACK)
        // and the card's own (the reader asking whether the card is still
        // there: nothing changes); either with the card's block number asks
        // for the last block once more.
        const std::uint8_t number = pcb & kPcbBlockNumber;
        const bool ack = (pcb & 0x10) == 0;
        if (number != blockNumber_) {
            if (!ack) {
                header(static_cast<std::uint8_t>(0xA2 | blockNumber_));
                return answer;
            }
            if (!pending_.empty()) {
                blockNumber_ = number;
                return NextAnswerBlock(pcb);
            }
        }
        if (lastAnswer_.empty()) return std::nullopt;
        return lastAnswer_;
    }
    if (!IsIBlock(pcb) || (pcb & kPcbNadFollows) || wtxLeft_ > 0) return std::nullopt;

    blockNumber_ = pcb & kPcbBlockNumber;
    chain_.insert(chain_.end(), inf, inf + infLength);
    if (pcb & kPcbChaining) {
        header(static_cast<std::uint8_t>(0xA2 | blockNumber_));  // R(ACK)
        lastAnswer_ = answer;
        return answer;
    }
    pending_ = RunApdu(chain_.data(), chain_.size());
    chain_.clear();
    if (wtxPerApdu_ > 0) {
        wtxLeft_ = wtxPerApdu_;
        return WaitingTimeRequest(pcb);
    }
    return NextAnswerBlock(pcb);
}

}  // namespace fpcard::emulator
