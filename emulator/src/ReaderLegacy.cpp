// The first-generation command set of the emulated reader.

#include <fpcard/emulator/Reader.h>

#include <algorithm>
#include <cstring>

namespace fpcard::emulator {

namespace {
constexpr std::uint16_t kMicTestStart = 3;
constexpr std::uint16_t kMicTestEnd = 4;
// 10 sectors of 48 bytes: the most that fits the reply envelope.
constexpr std::size_t kSectorsPerFieldRead = 10;
constexpr std::size_t kKeyAOffset = 0;
}  // namespace

ReaderModel::Answer ReaderModel::RunFirstGeneration(std::uint8_t command, const Bytes& p, std::uint16_t index) {
    const Answer nak{kReaderNak, {}, false};
    const Answer refused{kReaderLegacyRefused, {}, false};
    auto ok = [](Bytes data = {}) { return Answer{kReaderOk, std::move(data), false}; };

    switch (command) {
    case 0x00: {
        if (!p.empty()) return nak;
        if (index == kMicTestStart) micTest_ = true;
        if (index == kMicTestEnd) micTest_ = false;
        auto uid = Serial();
        return uid ? ok(*uid) : nak;
    }
    case 0x02:
        return p.empty() && Serial() ? ok() : nak;
    case 0xD0:
        if (!p.empty()) return nak;
        return ok(Bytes(kFirstGenerationVersion, kFirstGenerationVersion + std::strlen(kFirstGenerationVersion)));
    case 0xFC:
        if (p.size() != 56) return nak;
        if (!card_) return nak;
        return WriteSectorData(p[0], p[1], p.data() + 2, p.data() + 8) ? ok() : refused;
    case 0xFD: {
        if (p.size() != 9) return nak;
        if (!card_) return nak;
        auto data = ReadSectorRange(p[0], p[1], p[8], p.data() + 2, kSectorsPerFieldRead);
        if (!data) return refused;
        return Answer{kReaderOk, std::move(*data), true};
    }
    case 0xBA: {
        // Key record: sector, its current key A, its new key A.
        if (p.size() != 13) return nak;
        if (!card_) return nak;
        MifareClassicCard* card = Authenticated(kKeyTypeA, p[0], p.data() + 1);
        if (!card) return refused;
        const std::size_t trailerBlock = card->FirstBlockOf(p[0]) + card->BlocksIn(p[0]) - 1;
        CardBlock trailer{};
        std::copy_n(card->Memory().begin() + static_cast<std::ptrdiff_t>(16 * trailerBlock), 16, trailer.begin());
        std::copy(p.begin() + 7, p.begin() + 13, trailer.begin() + kKeyAOffset);
        return card->WriteTrailer(p[0], trailer) ? ok() : refused;
    }
    default:
        return nak;
    }
}

}  // namespace fpcard::emulator
