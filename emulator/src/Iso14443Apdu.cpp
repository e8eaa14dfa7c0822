// The ISO 7816-4 commands the emulated card's application answers: SELECT
// by name, GET CHALLENGE and READ BINARY of its one file. Every answer
// ends in a status word.

#include <fpcard/emulator/Card.h>

#include <algorithm>

namespace fpcard::emulator {

namespace {

constexpr std::uint8_t kInsSelect = 0xA4;
constexpr std::uint8_t kInsGetChallenge = 0x84;
constexpr std::uint8_t kInsReadBinary = 0xB0;
constexpr std::uint8_t kSelectByName = 0x04;
constexpr std::size_t kMostChallenge = 16;

std::vector<std::uint8_t> Status(std::uint8_t sw1, std::uint8_t sw2) { return {sw1, sw2}; }

}  // namespace

// Checks length and class, then branches on the instruction byte. Block passes in the command
// joined from its chained blocks and cuts the answer into frames.
std::vector<std::uint8_t> MifareClassicCard::RunApdu(const std::uint8_t* apdu, std::size_t size) {
    if (size < 4) return Status(0x67, 0x00);
    if (apdu[0] != 0x00) return Status(0x6E, 0x00);
    const std::uint8_t ins = apdu[1];
    const std::uint8_t p1 = apdu[2];
    const std::uint8_t p2 = apdu[3];

    if (ins == kInsSelect) {
        if (p1 != kSelectByName) return Status(0x6A, 0x86);
        // The first test protects the read of the length byte: a 7-byte name needs 12 bytes in
        // all.
        if (size < 5 || size < 5u + apdu[4]) return Status(0x67, 0x00);
        const bool known = apdu[4] == kCardApplicationId.size() &&
                           std::equal(kCardApplicationId.begin(), kCardApplicationId.end(), apdu + 5);
        // An unknown name also drops an earlier selection; the error returns above leave it alone.
        applicationSelected_ = known;
        return known ? Status(0x90, 0x00) : Status(0x6A, 0x82);
    }
    if (ins == kInsGetChallenge) {
        // A missing length byte counts as 0 and is refused like a length above 16.
        const std::size_t count = size >= 5 ? apdu[4] : 0;
        if (count == 0 || count > kMostChallenge) return Status(0x67, 0x00);
        std::vector<std::uint8_t> answer;
        // The bytes depend only on the seed and a counter that runs on between commands, so a run
        // can be repeated.
        for (std::size_t i = 0; i < count; ++i)
            answer.push_back(static_cast<std::uint8_t>((seed_ * 2654435761u + ++challengeCounter_ * 40503u) >> 11));
        answer.push_back(0x90);
        answer.push_back(0x00);
        return answer;
    }
    if (ins == kInsReadBinary) {
        if (!applicationSelected_) return Status(0x69, 0x86);
        // The application's file: the UID, then the card's name.
        std::vector<std::uint8_t> file(uid_.begin(), uid_.end());
        const char name[] = "EMULATED CARD";
        file.insert(file.end(), name, name + sizeof name - 1);
        // Fifteen bits of offset: P1 0x01 and P2 0x02 give 258.
        const std::size_t offset = static_cast<std::size_t>((p1 & 0x7F) << 8 | p2);
        // An offset equal to the file size passes and yields no data.
        if (offset > file.size()) return Status(0x6B, 0x00);
        // A length of 0 or none means up to the end. With a 4-byte UID the file has 17 bytes, so
        // offset 10 and length 16 return 7 bytes and status 62 82.
        const std::size_t wanted = size >= 5 && apdu[4] != 0 ? apdu[4] : file.size() - offset;
        const std::size_t count = std::min(wanted, file.size() - offset);
        std::vector<std::uint8_t> answer(file.begin() + static_cast<std::ptrdiff_t>(offset),
                                         file.begin() + static_cast<std::ptrdiff_t>(offset + count));
        answer.push_back(count < wanted ? 0x62 : 0x90);
        answer.push_back(count < wanted ? 0x82 : 0x00);
        return answer;
    }
    return Status(0x6D, 0x00);
}

}  // namespace fpcard::emulator
