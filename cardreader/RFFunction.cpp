// The second-generation transport: the reply frame is the start of the
// answer block, and its own length byte says how long it is.

#include <fpcard/CUSB.h>

#include "cardreader/Frame.h"
#include "cardreader/Transport.h"

#include <cstring>

bool CUSB::RFFunction(unsigned char* frame, unsigned short frameLength, unsigned char* reply,
                      unsigned short* replyLength, unsigned short requestIndex) {
    *replyLength = 0;
    unsigned char answer[READER_BLOCK_SIZE] = {};
    if (!fpcard::detail::ExchangeReaderBlock(*this, frame, frameLength, requestIndex, answer)) return false;

    // At most 255 + 5 = 260 bytes: always inside the answer block.
    const unsigned short length = static_cast<unsigned short>(answer[2] + fpcard::detail::kFrameOverhead);
    std::memcpy(reply, answer, length);
    *replyLength = length;
    return true;
}
