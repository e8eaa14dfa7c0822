// Deselect: the S(DESELECT) block with a CID byte, which closes block
// transport and sends the card to HALT.

#include "cardreader/CardGates.h"
#include "cardreader/Commands.h"

using namespace fpcard::detail;

namespace {
constexpr unsigned char kDeselectWithCid = 0xCA;
}  // namespace

unsigned char CUSB::Deselect(unsigned char cid, unsigned char* data, unsigned short* dataLength,
                             unsigned short requestIndex) {
    if (const unsigned char refused = CardCommandGate(*this)) return refused;
    ReaderFrame frame(kSecondGenerationProtocol, kCmdBlock);
    frame.Add(kDeselectWithCid).Add(cid);
    return DeliverData(Exchange(*this, frame, requestIndex), data, dataLength);
}
