#include "cardreader/Reply.h"

#include <cstring>

namespace fpcard::detail {

namespace {
constexpr unsigned int kStatusOffset = 3;
constexpr unsigned int kDataOffset = 4;
}  // namespace

Reply Exchange(CUSB& device, ReaderFrame& frame, unsigned short requestIndex) {
    Reply reply;
    unsigned char* block = frame.Block();
    reply.received = frame.Protocol() == kSecondGenerationProtocol
                         ? device.RFFunction(block, frame.Length(), reply.bytes, &reply.size, requestIndex)
                         : device.B_RFFunction(block, frame.Length(), reply.bytes, &reply.size, requestIndex);
    return reply;
}

bool Accepted(const Reply& reply, Layout layout, Refusals refusals) {
    if (!reply.received || reply.size <= kStatusOffset) return false;
    // A length byte of 0 counts no status byte: there is nothing to accept.
    if (layout == Layout::Frame && reply.LengthByte() == 0) return false;
    const unsigned char status = reply.Status();
    if (status == READER_NAK) return false;
    return !(refusals == Refusals::NakOrLegacy && status == READER_REFUSED_LEGACY);
}

unsigned char CopyData(const Reply& reply, unsigned int count, unsigned int limit, unsigned char* data,
                       unsigned short* dataLength) {
    const bool fits = reply.size >= kDataOffset && count <= reply.size - kDataOffset && count <= limit;
    if (!fits) {
        *dataLength = 0;
        return 0;
    }
    std::memcpy(data, reply.bytes + kDataOffset, count);
    *dataLength = static_cast<unsigned short>(count);
    return 1;
}

unsigned char DeliverData(const Reply& reply, unsigned char* data, unsigned short* dataLength, unsigned int limit) {
    if (!Accepted(reply, Layout::Frame)) {
        *dataLength = 0;
        return 0;
    }
    return CopyData(reply, reply.LengthByte() - 1u, limit, data, dataLength);
}

}  // namespace fpcard::detail
