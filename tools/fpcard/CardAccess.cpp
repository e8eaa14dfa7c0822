#include "CardAccess.h"

#include "Files.h"
#include "Models.h"
#include "ToolError.h"

#include <fpcard/Constants.h>

#include <algorithm>

namespace fpcard::tool {
namespace {

constexpr CardKey kTransportKey{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
constexpr unsigned kHighestBlock = 255;
constexpr unsigned kMostSectors = 40;
constexpr std::uint8_t kSakClassicBits = 0x18;
constexpr std::uint8_t kSak1K = 0x08;
constexpr std::uint8_t kSak4K = 0x18;

bool IsGate(unsigned char status) {
    return status == ERR_NOT_INITIALIZED || status == ERR_UNSUPPORTED_DEVICE || status == ERR_PROTOCOL_LEVEL;
}

}  // namespace

std::vector<OptionSpec> WithKeyOptions(std::vector<OptionSpec> options) {
    options.push_back({"key", ValueKind::Required, "HEX", "the 6-byte key, as 12 hex digits (default FFFFFFFFFFFF)"});
    options.push_back({"keys", ValueKind::Required, "FILE",
                       "read candidate keys from FILE, one hex key per line ('#' starts a comment); each is tried in turn"});
    options.push_back({"key-type", ValueKind::Required, "a|b", "authenticate with key A (default) or key B"});
    return options;
}

KeyChoice ReadKeyChoice(const Arguments& arguments) {
    KeyChoice choice;
    const std::string type = arguments.Find("key-type").value_or("a");
    if (type == "a" || type == "A") choice.keyType = kKeyTypeA;
    else if (type == "b" || type == "B") choice.keyType = kKeyTypeB;
    else UsageError("--key-type must be a or b, not '" + type + "'");
    if (const auto key = arguments.Find("key")) choice.keys.push_back(ParseKey(*key, "--key"));
    if (const auto file = arguments.Find("keys")) {
        const Bytes content = ReadWholeFile(*file, "the key file");
        const std::vector<CardKey> keys = ParseKeyFile(std::string(content.begin(), content.end()), *file);
        choice.keys.insert(choice.keys.end(), keys.begin(), keys.end());
    }
    if (choice.keys.empty()) choice.keys.push_back(kTransportKey);
    return choice;
}

unsigned ReadBlockNumber(const Arguments& arguments) {
    return static_cast<unsigned>(arguments.Unsigned("block", kHighestBlock));
}

CardSession::CardSession(Invocation& invocation)
    : keys_(ReadKeyChoice(invocation.Args())), device_(invocation.Module(true).Device()), keyOfSector_(kMostSectors, 0) {}

CardKey CardSession::RunWithKeys(const std::string& what, unsigned sector, const KeyedOperation& operation) {
    const std::size_t count = keys_.keys.size();
    const std::size_t first = sector < keyOfSector_.size() ? keyOfSector_[sector] : 0;
    for (std::size_t attempt = 0; attempt < count; ++attempt) {
        const std::size_t index = (first + attempt) % count;
        CardKey key = keys_.keys[index];
        const unsigned char status = operation(keys_.keyType, key.data());
        if (status == STATUS_SUCCESS) {
            if (sector < keyOfSector_.size()) keyOfSector_[sector] = index;
            return keys_.keys[index];
        }
        if (IsGate(status)) FailGate(status);
    }
    FailCard(what);
}

void CardSession::Check(unsigned char status, const std::string& what) {
    if (status == STATUS_SUCCESS) return;
    if (IsGate(status)) FailGate(status);
    FailCard(what);
}

std::array<std::uint8_t, kBlockSize> CardSession::ReadBlock(unsigned block) {
    const unsigned sector = SectorOfBlock(block);
    unsigned char data[READER_MAX_DATA] = {};
    unsigned short length = 0;
    const CardKey key = RunWithKeys("cannot read " + SectorBlockName(block), sector, [&](unsigned char type, unsigned char* k) {
        return device_.ReadBlock(type, static_cast<unsigned char>(sector), static_cast<unsigned char>(BlockInSector(block)),
                                 k, data, &length, 0);
    });
    if (length != kBlockSize)
        Fail("the reader returned " + std::to_string(length) + " bytes for block " + std::to_string(block) +
             " instead of 16");
    std::array<std::uint8_t, kBlockSize> bytes{};
    std::copy(data, data + kBlockSize, bytes.begin());
    if (IsTrailer(block)) std::copy(key.begin(), key.end(), bytes.begin() + (keys_.keyType == kKeyTypeA ? 0 : 10));
    return bytes;
}

std::int32_t CardSession::ReadValue(unsigned block) {
    const unsigned sector = SectorOfBlock(block);
    unsigned char data[READER_MAX_DATA] = {};
    unsigned short length = 0;
    RunWithKeys("cannot read the value of block " + std::to_string(block), sector,
                [&](unsigned char type, unsigned char* key) {
                    return device_.ReadValue(type, static_cast<unsigned char>(sector),
                                             static_cast<unsigned char>(BlockInSector(block)), key, data, &length, 0);
                });
    if (length != 4) Fail("the reader returned " + std::to_string(length) + " value bytes instead of 4");
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(data[0]) | static_cast<std::uint32_t>(data[1]) << 8 |
                                     static_cast<std::uint32_t>(data[2]) << 16 |
                                     static_cast<std::uint32_t>(data[3]) << 24);
}

void CardSession::WriteBlock(unsigned block, const std::uint8_t* data) {
    const unsigned sector = SectorOfBlock(block);
    unsigned char bytes[kBlockSize];
    std::copy(data, data + kBlockSize, bytes);
    RunWithKeys("cannot write block " + std::to_string(block), sector, [&](unsigned char type, unsigned char* key) {
        return device_.WriteBlock(type, static_cast<unsigned char>(sector),
                                  static_cast<unsigned char>(BlockInSector(block)), key, bytes, 0);
    });
}

void CardSession::WriteTrailer(unsigned sector, const std::uint8_t* trailer) {
    unsigned char bytes[kBlockSize];
    std::copy(trailer, trailer + kBlockSize, bytes);
    RunWithKeys("cannot write the trailer of sector " + std::to_string(sector), sector,
                [&](unsigned char type, unsigned char* key) {
                    return device_.WriteSectorTrailer(type, static_cast<unsigned char>(sector), key, bytes + 6, bytes,
                                                      bytes + 10, 0);
                });
}

CardLayout CardSession::DetectLayout(const Arguments& arguments) {
    if (const auto size = arguments.Find("size")) {
        if (*size == "1k" || *size == "1K") return CardLayout{false};
        if (*size == "4k" || *size == "4K") return CardLayout{true};
        UsageError("--size must be 1k or 4k, not '" + *size + "'");
    }
    unsigned char data[READER_MAX_DATA] = {};
    unsigned short length = 0;
    Check(device_.RfPowerOn(0), "cannot switch the RF field on");
    Check(device_.WupA(data, &length, 0), "no card answers in the reader's field");
    Check(device_.Select(data, &length, 0), "cannot select the card");
    if (length == 0) Fail("the card's selection brought no SAK; give --size 1k or 4k");
    const std::uint8_t sak = data[length - 1];
    if ((sak & kSakClassicBits) == kSak4K) return CardLayout{true};
    if ((sak & kSakClassicBits) == kSak1K) return CardLayout{false};
    Fail("the card (SAK " + HexString(&sak, 1) + ") is no MIFARE Classic 1K or 4K card; give --size 1k or 4k");
}

void CardSession::FailCard(const std::string& what) {
    unsigned char data[READER_MAX_DATA] = {};
    unsigned short length = 0;
    if (device_.ReadVersion(data, &length, 0) != STATUS_SUCCESS)
        Fail(what + ": the card reader does not answer (time-out or transfer failure)");
    if (device_.ReadSerial(data, &length, 0) != STATUS_SUCCESS) Fail(what + ": no card in the reader's field");
    Fail(what + ": the card refused it (wrong key, or the access conditions forbid it)");
}

void CardSession::FailGate(unsigned char status) {
    Fail(GateRefusal(status, device_.deviceType, device_.protocolLevel));
}

void CheckAccessBits(unsigned sector, const std::uint8_t* trailer, bool force, const std::string& source) {
    if (force || AccessBitsConsistent(trailer)) return;
    Fail("the access bits " + HexString(trailer + 6, 3) + " for sector " + std::to_string(sector) + source +
         " are inconsistent and could lock the sector for good; --force writes them anyway");
}

std::string BlockLine(unsigned block, const std::uint8_t* data) {
    std::string text;
    for (unsigned i = 0; i < kBlockSize; ++i) text += (data[i] >= 0x20 && data[i] < 0x7F) ? static_cast<char>(data[i]) : '.';
    char number[16];
    std::snprintf(number, sizeof number, "%3u", block);
    return std::string("block ") + number + "  " + HexString(data, kBlockSize) + "  |" + text + "|";
}

std::string SectorBlockName(unsigned block) {
    std::string name = "block " + std::to_string(block);
    if (IsTrailer(block)) name += " (trailer of sector " + std::to_string(SectorOfBlock(block)) + ")";
    return name;
}

}  // namespace fpcard::tool
