// BlockFormat: one ISO/IEC 14443-4 block (PCB, CID, information field) to
// the card; the reply carries the card's answering block.

#include "cardreader/CardGates.h"
#include "cardreader/Commands.h"

using namespace fpcard::detail;

namespace {
// With the command byte, PCB and CID the length byte counts infLength + 3:
// 252 is the largest field one frame carries.
constexpr unsigned char kMostInfBytes = 252;
}  // namespace

unsigned char CUSB::BlockFormat(unsigned char pcb, unsigned char cid, unsigned char* inf, unsigned char infLength,
                                unsigned char* data, unsigned short* dataLength, unsigned short requestIndex) {
    if (const unsigned char refused = CardCommandGate(*this)) return refused;
    if (infLength > kMostInfBytes) return 0;
    ReaderFrame frame(kSecondGenerationProtocol, kCmdBlock);
    frame.Add(pcb).Add(cid).Add(inf, infLength);
    return DeliverData(Exchange(*this, frame, requestIndex), data, dataLength);
}
