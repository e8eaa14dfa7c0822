// Rats: RATS, which opens ISO/IEC 14443-4 block transport with the card;
// the reply carries the card's ATS.

#include "cardreader/CardGates.h"
#include "cardreader/Commands.h"

using namespace fpcard::detail;

namespace {
constexpr unsigned char kRatsStart = 0xE0;
}  // namespace

unsigned char CUSB::Rats(unsigned char fsdi, unsigned char cid, unsigned char* data, unsigned short* dataLength,
                         unsigned short requestIndex) {
    if (const unsigned char refused = CardCommandGate(*this)) return refused;
    ReaderFrame frame(kSecondGenerationProtocol, kCmdRats);
    frame.Add(kRatsStart).Add(static_cast<unsigned char>((fsdi << 4) | cid));
    return DeliverData(Exchange(*this, frame, requestIndex), data, dataLength);
}
