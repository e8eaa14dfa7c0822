#pragma once

// The memory layout of MIFARE Classic 1K and 4K cards, the raw dump file
// (16 bytes per block in block order, no header) and the consistency test
// of a sector trailer's access bits.

#include <cstddef>
#include <cstdint>
#include <string>

namespace fpcard::tool {

constexpr unsigned kBlockSize = 16;

struct CardLayout {
    bool fourK = false;

    unsigned Blocks() const { return fourK ? 256 : 64; }
    unsigned Sectors() const { return fourK ? 40 : 16; }
    std::size_t DumpSize() const { return static_cast<std::size_t>(Blocks()) * kBlockSize; }
    std::string Name() const { return fourK ? "4K" : "1K"; }
};

// 1024 bytes: 1K, 4096 bytes: 4K; any other size fails with a line that
// names `what`.
CardLayout LayoutForDumpSize(std::size_t size, const std::string& what);

// Sectors 0..31 have 4 blocks, sectors 32..39 (from block 128) have 16.
unsigned SectorOfBlock(unsigned block);
unsigned FirstBlockOfSector(unsigned sector);
unsigned BlocksInSector(unsigned sector);
unsigned BlockInSector(unsigned block);
unsigned TrailerOfSector(unsigned sector);
bool IsTrailer(unsigned block);

// Bytes 6..8 of a trailer hold every access condition bit twice, once
// inverted; false when the two copies disagree (such a trailer can lock
// its sector for good).
bool AccessBitsConsistent(const std::uint8_t* trailer);

}  // namespace fpcard::tool
