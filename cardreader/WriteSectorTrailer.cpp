// WriteSectorTrailer: new access bytes and keys for a sector.

#include "cardreader/CardGates.h"
#include "cardreader/Commands.h"

using namespace fpcard::detail;

namespace {
constexpr unsigned char kTrailerBlock = 3;
constexpr unsigned int kAccessBytes = 4;
}  // namespace

unsigned char CUSB::WriteSectorTrailer(unsigned char keyType, unsigned char sector, unsigned char* key,
                                       unsigned char* accessBits, unsigned char* trailerKeyA,
                                       unsigned char* trailerKeyB, unsigned short requestIndex) {
    if (const unsigned char refused = CardCommandGate(*this)) return refused;
    ReaderFrame frame = BlockCommand(kCmdWriteTrailer, keyType, sector, BlockAddress(sector, kTrailerBlock), key);
    frame.Add(accessBits, kAccessBytes).Add(trailerKeyA, kKeySize).Add(trailerKeyB, kKeySize);
    return StatusResult(Exchange(*this, frame, requestIndex));
}
