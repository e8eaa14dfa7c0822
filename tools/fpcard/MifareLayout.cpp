#include "MifareLayout.h"

#include "ToolError.h"

namespace fpcard::tool {

CardLayout LayoutForDumpSize(std::size_t size, const std::string& what) {
    if (size == 1024) return CardLayout{false};
    if (size == 4096) return CardLayout{true};
    Fail(what + " holds " + std::to_string(size) +
         " bytes; a MIFARE Classic dump holds 1024 bytes (1K card) or 4096 bytes (4K card)");
}

unsigned SectorOfBlock(unsigned block) { return block < 128 ? block / 4 : 32 + (block - 128) / 16; }
unsigned FirstBlockOfSector(unsigned sector) { return sector < 32 ? 4 * sector : 128 + 16 * (sector - 32); }
unsigned BlocksInSector(unsigned sector) { return sector < 32 ? 4 : 16; }
unsigned BlockInSector(unsigned block) { return block - FirstBlockOfSector(SectorOfBlock(block)); }
unsigned TrailerOfSector(unsigned sector) { return FirstBlockOfSector(sector) + BlocksInSector(sector) - 1; }
bool IsTrailer(unsigned block) { return BlockInSector(block) + 1 == BlocksInSector(SectorOfBlock(block)); }

bool AccessBitsConsistent(const std::uint8_t* trailer) {
    const unsigned b6 = trailer[6], b7 = trailer[7], b8 = trailer[8];
    const unsigned notC1 = b6 & 0x0F, notC2 = b6 >> 4, notC3 = b7 & 0x0F;
    const unsigned c1 = b7 >> 4, c2 = b8 & 0x0F, c3 = b8 >> 4;
    return ((notC1 ^ c1) == 0x0F) && ((notC2 ^ c2) == 0x0F) && ((notC3 ^ c3) == 0x0F);
}

}  // namespace fpcard::tool
