#pragma once

// The answer to reset a contactless card is given: the PC/SC part 3 form
// for a storage card (MIFARE Classic 1K and 4K), and for an ISO/IEC
// 14443-4 card the form built from the historical bytes of its ATS.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fpcard::pcsc {

// Card names of PC/SC part 3 for the storage-card ATR.
constexpr std::uint16_t kCardNameClassic1K = 0x0001;
constexpr std::uint16_t kCardNameClassic4K = 0x0002;

// 3B 8F 80 01 80 4F 0C A0 00 00 03 06 03 NN NN 00 00 00 00 TCK: a card of
// ISO/IEC 14443-A part 3 (standard byte 03) with that card name.
std::vector<std::uint8_t> StorageCardAtr(std::uint16_t cardName);

// 3B 8n 80 01, the n historical bytes, TCK. An ATR holds at most 15
// historical bytes; more are cut to the first 15.
std::vector<std::uint8_t> IsoDepAtr(const std::vector<std::uint8_t>& historicalBytes);

// The historical bytes of an ATS that starts with its length byte TL
// (TL, T0, the interface bytes T0 announces, then the historical bytes up
// to TL). A short or inconsistent ATS yields what is there, never more.
std::vector<std::uint8_t> HistoricalBytesOfAts(const std::vector<std::uint8_t>& ats);

}  // namespace fpcard::pcsc
