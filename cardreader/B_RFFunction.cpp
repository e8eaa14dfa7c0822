// The first-generation transport: the answer block starts with a 2-byte
// count (low byte first) of the reply frame bytes behind it.

#include <fpcard/CUSB.h>

#include "cardreader/Transport.h"
#include "device/VendorRequest.h"

#include <cstring>

namespace {
// The most reply bytes the answer block holds behind the count.
constexpr unsigned short kMostEnvelopeBytes = READER_BLOCK_SIZE - 2;
}  // namespace

bool CUSB::B_RFFunction(unsigned char* frame, unsigned short frameLength, unsigned char* reply,
                        unsigned short* replyLength, unsigned short requestIndex) {
    *replyLength = 0;
    unsigned char answer[READER_BLOCK_SIZE] = {};
    if (!fpcard::detail::ExchangeReaderBlock(*this, frame, frameLength, requestIndex, answer)) return false;

    const unsigned short count = fpcard::detail::Word(answer);
    *replyLength = count;
    if (count > kMostEnvelopeBytes) return false;
    std::memcpy(reply, answer + 2, count);
    return true;
}
