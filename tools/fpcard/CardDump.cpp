// fpcard card dump, fpcard card restore: a whole MIFARE Classic card to and
// from the raw dump file card tools exchange (16 bytes per block in block
// order, 1024 or 4096 bytes).

#include "CardAccess.h"
#include "CardCommands.h"
#include "Files.h"
#include "Progress.h"
#include "ToolError.h"

#include <cstdio>

namespace fpcard::tool {
namespace {

void RunDump(Invocation& invocation) {
    const std::string out = invocation.Args().Required("out");
    CardSession card(invocation);
    const CardLayout layout = card.DetectLayout(invocation.Args());

    Bytes dump(layout.DumpSize(), 0);
    {
        ProgressLine progress("dumping the " + layout.Name() + " card", layout.Blocks(), "blocks");
        for (unsigned block = 0; block < layout.Blocks(); ++block) {
            const auto data = card.ReadBlock(block);
            std::copy(data.begin(), data.end(), dump.begin() + block * kBlockSize);
            progress.Update(block + 1);
        }
    }
    WriteFileAtomically(out, dump.data(), dump.size());
    std::printf("dumped the %s card (UID %s) to %s: %u blocks\n", layout.Name().c_str(),
                HexString(dump.data(), 4, false).c_str(), out.c_str(), layout.Blocks());
}

// Data blocks first, trailers last (a new trailer may change the keys the
// other blocks need), block 0 never.
void RunRestore(Invocation& invocation) {
    const std::string& path = invocation.Positional(0);
    const Bytes dump = ReadWholeFile(path, "the dump");
    const CardLayout layout = LayoutForDumpSize(dump.size(), "the dump " + path);
    const bool force = invocation.Args().Has("force");
    for (unsigned sector = 0; sector < layout.Sectors(); ++sector) {
        CheckAccessBits(sector, dump.data() + TrailerOfSector(sector) * kBlockSize, force, " in " + path);
    }

    CardSession card(invocation);
    const CardLayout onCard = card.DetectLayout(invocation.Args());
    if (onCard.fourK != layout.fourK)
        Fail("the dump " + path + " holds a " + layout.Name() + " card, but the card in the field is a " +
             onCard.Name() + " card");

    const unsigned dataBlocks = layout.Blocks() - layout.Sectors() - 1;
    {
        ProgressLine progress("restoring " + path, dataBlocks + layout.Sectors(), "blocks");
        unsigned done = 0;
        for (unsigned block = 1; block < layout.Blocks(); ++block) {
            if (IsTrailer(block)) continue;
            card.WriteBlock(block, dump.data() + block * kBlockSize);
            progress.Update(++done);
        }
        for (unsigned sector = 0; sector < layout.Sectors(); ++sector) {
            card.WriteTrailer(sector, dump.data() + TrailerOfSector(sector) * kBlockSize);
            progress.Update(++done);
        }
    }
    std::printf("restored %s onto the %s card: %u data blocks, %u trailers (block 0 is left as it is)\n", path.c_str(),
                layout.Name().c_str(), dataBlocks, layout.Sectors());
}

const OptionSpec kSizeOption = {"size", ValueKind::Required, "1k|4k",
                                "the card's size, when it cannot be told from the card's SAK"};

}  // namespace

Command CardDumpCommand() {
    return Leaf("dump", "--out FILE [--key HEX | --keys FILE] [--key-type a|b] [--size 1k|4k]",
                "dump a whole 1K or 4K card to a raw dump file",
                "Reads every block of the card into FILE: 16 bytes per block in block order, 1024 bytes for a 1K card\n"
                "and 4096 for a 4K card, the raw dump format other card tools read. Each sector is read with the first\n"
                "candidate key the card accepts; since key A never reads back, each trailer holds the key that opened\n"
                "it. A progress line shows on a terminal. FILE appears only once the whole card is read.",
                RunDump, WithKeyOptions({{"out", ValueKind::Required, "FILE", "the dump file to write"}, kSizeOption}));
}

Command CardRestoreCommand() {
    return Leaf("restore", "FILE [--key HEX | --keys FILE] [--key-type a|b] [--size 1k|4k] [--force]",
                "write a raw dump file back onto a card",
                "Writes a raw dump (1024 or 4096 bytes) onto the card in the field: the data blocks first and the\n"
                "sector trailers last, with the candidate keys that open the card as it is now. Block 0, the\n"
                "manufacturer block, is never written. A dump with a trailer whose access bits are inconsistent is\n"
                "refused before anything is written, unless --force.",
                RunRestore,
                WithKeyOptions({kSizeOption, {"force", ValueKind::None, "", "write trailers whose access bits are inconsistent"}}),
                1, 1);
}

}  // namespace fpcard::tool
