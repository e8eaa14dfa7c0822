#include "pcsc/src/Atr.h"

#include <algorithm>

namespace fpcard::pcsc {
namespace {

constexpr std::uint8_t kTs = 0x3B;
constexpr std::size_t kMostHistoricalBytes = 15;

// TCK: the XOR of every byte after TS.
void AppendCheck(std::vector<std::uint8_t>& atr) {
    std::uint8_t check = 0;
    for (std::size_t i = 1; i < atr.size(); ++i) check ^= atr[i];
    atr.push_back(check);
}

// T0 with n historical bytes and TD1; TD1 = 80 (TD2 follows, T=0 named);
// TD2 = 01 (T=1, nothing follows).
std::vector<std::uint8_t> Header(std::size_t historical) {
    return {kTs, static_cast<std::uint8_t>(0x80 | historical), 0x80, 0x01};
}

}  // namespace

std::vector<std::uint8_t> StorageCardAtr(std::uint16_t cardName) {
    // Historical bytes: category 80, application identifier presentation
    // (tag 4F, 12 bytes): RID A0 00 00 03 06, standard 03, card name, RFU.
    const std::vector<std::uint8_t> historical{0x80, 0x4F, 0x0C, 0xA0, 0x00, 0x00, 0x03, 0x06,
                                               0x03, static_cast<std::uint8_t>(cardName >> 8),
                                               static_cast<std::uint8_t>(cardName & 0xFF), 0x00, 0x00, 0x00, 0x00};
    std::vector<std::uint8_t> atr = Header(historical.size());
    atr.insert(atr.end(), historical.begin(), historical.end());
    AppendCheck(atr);
    return atr;
}

std::vector<std::uint8_t> IsoDepAtr(const std::vector<std::uint8_t>& historicalBytes) {
    const std::size_t count = std::min(historicalBytes.size(), kMostHistoricalBytes);
    std::vector<std::uint8_t> atr = Header(count);
    atr.insert(atr.end(), historicalBytes.begin(), historicalBytes.begin() + static_cast<std::ptrdiff_t>(count));
    AppendCheck(atr);
    return atr;
}

std::vector<std::uint8_t> HistoricalBytesOfAts(const std::vector<std::uint8_t>& ats) {
    if (ats.size() < 2) return {};
    const std::size_t end = std::min<std::size_t>(ats[0], ats.size());
    const std::uint8_t t0 = ats[1];
    std::size_t start = 2;
    for (std::uint8_t present : {0x10, 0x20, 0x40})
        if (t0 & present) ++start;
    if (start >= end) return {};
    return std::vector<std::uint8_t>(ats.begin() + static_cast<std::ptrdiff_t>(start),
                                     ats.begin() + static_cast<std::ptrdiff_t>(end));
}

}  // namespace fpcard::pcsc
