// The second-generation command set of the emulated reader.

#include <fpcard/emulator/Reader.h>

#include "ByteOrder.h"

#include <algorithm>
#include <cstring>

namespace fpcard::emulator {

namespace {

constexpr std::uint8_t kRatsStart = 0xE0;
constexpr std::uint8_t kDecrement = 0xC0;
constexpr std::uint8_t kIncrement = 0xC1;
constexpr std::size_t kSectorsPerFieldRead = 5;

// Parameter layout of the block commands: key type, sector, block address, key.
constexpr std::size_t kKeyAt = 3;
constexpr std::size_t kBlockPayloadAt = 9;

std::int32_t SignedLe32(const std::uint8_t* bytes) { return static_cast<std::int32_t>(Le32(bytes)); }

CardBlock BlockFrom(const std::uint8_t* bytes) {
    CardBlock block{};
    std::copy(bytes, bytes + block.size(), block.begin());
    return block;
}

}  // namespace

ReaderModel::Answer ReaderModel::RunSecondGeneration(std::uint8_t command, const Bytes& p) {
    const Answer nak{kReaderNak, {}, false};
    auto ok = [](Bytes data = {}) { return Answer{kReaderOk, std::move(data), false}; };
    auto okIf = [&](bool done) { return done ? ok() : nak; };
    auto params = [&](std::size_t count) { return p.size() == count; };

    // A block command: the card with the command's sector authenticated and
    // the absolute block its address names, or nothing.
    auto blockCommand = [&]() -> std::optional<std::pair<MifareClassicCard*, std::size_t>> {
        const auto block = BlockFor(p[1], p[2]);
        if (!block) return std::nullopt;
        MifareClassicCard* card = Authenticated(p[0], p[1], p.data() + kKeyAt);
        if (!card) return std::nullopt;
        return std::make_pair(card, *block);
    };

    switch (command) {
    case 0x00: {
        if (!params(0)) return nak;
        auto uid = Serial();
        return uid ? ok(*uid) : nak;
    }
    case 0x13:
        if (!params(0)) return nak;
        return ok({static_cast<std::uint8_t>(fieldOn_ ? 1 : 0), StateCode()});
    case 0xC0:
    case 0xCF:
        if (!params(0)) return nak;
        SwitchField(command == 0xC0);
        return ok();
    case 0xD0:
        if (!params(0)) return nak;
        return ok(Bytes(kSecondGenerationVersion, kSecondGenerationVersion + std::strlen(kSecondGenerationVersion)));

    // ISO/IEC 14443-3 and -4: a card without field is silent.
    case 0x90:
    case 0x91: {
        if (!params(0) || !card_) return nak;
        const auto atqa = card_->Request(command == 0x91);
        return atqa ? ok(Bytes(atqa->begin(), atqa->end())) : nak;
    }
    case 0x92: {
        if (!params(0) || !card_) return nak;
        auto answer = card_->Select();
        return answer ? ok(*answer) : nak;
    }
    case 0x93:
        return okIf(params(0) && card_ && card_->Halt());
    case 0x94: {
        if (!params(2) || p[0] != kRatsStart || !card_) return nak;
        auto ats = card_->Rats(p[1]);
        return ats ? ok(*ats) : nak;
    }
    case 0x95: {
        if (!params(3) || !card_) return nak;
        const auto ppss = card_->Pps(p[0], p[1], p[2]);
        return ppss ? ok({*ppss}) : nak;
    }
    case 0x96: {
        if (p.size() < 2 || !card_) return nak;
        auto answer = card_->Block(p[0], p[1], p.data() + 2, p.size() - 2);
        return answer ? ok(*answer) : nak;
    }

    // MIFARE Classic memory.
    case 0xBB: {
        if (!params(9)) return nak;
        const auto target = blockCommand();
        const auto block = target ? target->first->ReadBlock(target->second) : std::nullopt;
        return block ? ok(Bytes(block->begin(), block->end())) : nak;
    }
    case 0xBC: {
        if (!params(25)) return nak;
        const auto target = blockCommand();
        return okIf(target && target->first->WriteBlock(target->second, BlockFrom(p.data() + kBlockPayloadAt)));
    }
    case 0xB9: {
        // Access bytes, key A, key B: reordered into the trailer's layout.
        if (!params(25) || p[2] != static_cast<std::uint8_t>(4 * p[1] + 3)) return nak;
        MifareClassicCard* card = Authenticated(p[0], p[1], p.data() + kKeyAt);
        if (!card) return nak;
        CardBlock trailer{};
        std::copy(p.begin() + 13, p.begin() + 19, trailer.begin());
        std::copy(p.begin() + 9, p.begin() + 13, trailer.begin() + 6);
        std::copy(p.begin() + 19, p.begin() + 25, trailer.begin() + 10);
        return okIf(card->WriteTrailer(p[1], trailer));
    }
    case 0xBD: {
        if (!params(13)) return nak;
        const auto target = blockCommand();
        return okIf(target && target->first->FormatValue(target->second, SignedLe32(p.data() + kBlockPayloadAt)));
    }
    case 0xBE: {
        if (!params(9)) return nak;
        const auto target = blockCommand();
        const auto value = target ? target->first->ReadValue(target->second) : std::nullopt;
        if (!value) return nak;
        const auto bytes = Le32Bytes(static_cast<std::uint32_t>(*value));
        return ok(Bytes(bytes.begin(), bytes.end()));
    }
    case 0xBF: {
        if (!params(15) || (p[9] != kIncrement && p[9] != kDecrement) || p[14] != p[2]) return nak;
        const auto target = blockCommand();
        return okIf(target && target->first->ChangeValue(target->second, SignedLe32(p.data() + 10),
                                                          p[9] == kIncrement));
    }
    case 0xFB: {
        if (!params(8)) return nak;
        auto data = ReadSectorData(p[0], p[1], p.data() + 2);
        return data ? ok(*data) : nak;
    }
    case 0xFC:
        return okIf(params(56) && WriteSectorData(p[0], p[1], p.data() + 2, p.data() + 8));
    case 0xFD: {
        if (!params(9)) return nak;
        auto data = ReadSectorRange(p[0], p[1], p[8], p.data() + 2, kSectorsPerFieldRead);
        return data ? ok(*data) : nak;
    }
    default:
        return nak;
    }
}

}  // namespace fpcard::emulator
