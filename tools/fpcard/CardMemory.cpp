// fpcard card read, fpcard card write: one block or one sector of a MIFARE
// Classic card.

#include "CardAccess.h"
#include "CardCommands.h"
#include "Files.h"
#include "ToolError.h"

#include <cstdio>

namespace fpcard::tool {
namespace {

constexpr unsigned kMostSectors = 40;

struct Target {
    bool wholeSector = false;
    unsigned block = 0;   // --block
    unsigned sector = 0;  // --sector, or the sector of --block
};

Target ReadTarget(const Arguments& arguments) {
    const bool block = arguments.Has("block"), sector = arguments.Has("sector");
    if (block == sector) UsageError("give either --block B or --sector S");
    Target target;
    if (block) {
        target.block = ReadBlockNumber(arguments);
        target.sector = SectorOfBlock(target.block);
    } else {
        target.wholeSector = true;
        target.sector = static_cast<unsigned>(arguments.Unsigned("sector", kMostSectors - 1));
        target.block = FirstBlockOfSector(target.sector);
    }
    return target;
}

void RunRead(Invocation& invocation) {
    const Target target = ReadTarget(invocation.Args());
    CardSession card(invocation);
    const unsigned count = target.wholeSector ? BlocksInSector(target.sector) : 1;
    for (unsigned block = target.block; block < target.block + count; ++block) {
        const auto data = card.ReadBlock(block);
        std::printf("%s%s\n", BlockLine(block, data.data()).c_str(), IsTrailer(block) ? "  trailer" : "");
    }
}

Bytes DataToWrite(Invocation& invocation, std::size_t size) {
    const Arguments& args = invocation.Args();
    const bool hex = !args.Positionals().empty(), file = args.Has("from");
    if (hex == file) UsageError("give the data either as HEX or with --from FILE");
    if (hex) return ParseHexOfSize(invocation.Positional(0), "the data", size);
    const Bytes bytes = ReadWholeFile(*args.Find("from"), "the data file");
    if (bytes.size() != size)
        Fail("the data file " + *args.Find("from") + " holds " + std::to_string(bytes.size()) + " bytes where " +
             std::to_string(size) + " are needed");
    return bytes;
}

void RunWrite(Invocation& invocation) {
    const Arguments& args = invocation.Args();
    const Target target = ReadTarget(args);
    if (target.block == 0 && !target.wholeSector) Fail("block 0 is the card's read-only manufacturer block");
    if (target.wholeSector && target.sector == 0)
        Fail("sector 0 holds the read-only manufacturer block; write blocks 1 and 2 with --block");
    const std::size_t size = target.wholeSector ? (BlocksInSector(target.sector) - 1) * kBlockSize : kBlockSize;
    Bytes data = DataToWrite(invocation, size);
    const bool trailer = !target.wholeSector && IsTrailer(target.block);
    if (trailer) CheckAccessBits(target.sector, data.data(), args.Has("force"), "");
    CardSession card(invocation);

    if (trailer) {
        card.WriteTrailer(target.sector, data.data());
    } else if (!target.wholeSector) {
        card.WriteBlock(target.block, data.data());
    } else if (BlocksInSector(target.sector) == 4) {
        const auto sector = static_cast<unsigned char>(target.sector);
        card.RunWithKeys("cannot write sector " + std::to_string(target.sector), target.sector,
                         [&](unsigned char type, unsigned char* key) {
                             return card.Device().WriteSector(type, sector, key, data.data(), 0);
                         });
    } else {
        for (unsigned i = 0; i + 1 < BlocksInSector(target.sector); ++i)
            card.WriteBlock(target.block + i, data.data() + i * kBlockSize);
    }
    if (target.wholeSector)
        std::printf("wrote the %zu data bytes of sector %u\n", data.size(), target.sector);
    else
        std::printf("wrote %s\n", SectorBlockName(target.block).c_str());
}

const OptionSpec kBlockOption = {"block", ValueKind::Required, "B",
                                 "absolute block number (0..63 on a 1K card, 0..255 on a 4K card)"};
const OptionSpec kSectorOption = {"sector", ValueKind::Required, "S",
                                  "sector number (0..15 on a 1K card, 0..39 on a 4K card)"};

}  // namespace

Command CardReadCommand() {
    return Leaf("read", "(--block B | --sector S) [--key HEX | --keys FILE] [--key-type a|b]",
                "read a block or a sector of a MIFARE Classic card",
                "Reads one block, or every block of a sector, and prints each as hex and text. Key A never reads\n"
                "back from a card: a trailer shows the key that opened it in its place.",
                RunRead, WithKeyOptions({kBlockOption, kSectorOption}));
}

Command CardWriteCommand() {
    return Leaf("write",
                "(--block B | --sector S) (HEX | --from FILE) [--key HEX | --keys FILE] [--key-type a|b] [--force]",
                "write a block or the data blocks of a sector",
                "Writes 16 bytes to a block, or the data blocks of a sector (48 bytes, 240 in the large sectors of a\n"
                "4K card), given as HEX or as the raw bytes of FILE. A sector trailer (key A, access bits, user byte,\n"
                "key B) is written with the trailer command and only when its access bits are consistent, unless\n"
                "--force. Block 0, the manufacturer block, is never written.",
                RunWrite,
                WithKeyOptions({kBlockOption, kSectorOption,
                                {"from", ValueKind::Required, "FILE", "take the data from the raw bytes of FILE"},
                                {"force", ValueKind::None, "", "write a trailer whose access bits are inconsistent"}}),
                0, 1);
}

}  // namespace fpcard::tool
