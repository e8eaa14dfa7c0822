#include <fpcard/CUSB.h>

#include "device/AnnouncedTransfer.h"

// The request carries bits 8..23 of the size as `value` and bits 0..15 as
// `index`; the whole 32-bit size travels in the one write.
bool CUSB::DownLoadImage(unsigned char* image, unsigned int size) {
    const auto value = static_cast<unsigned short>((size >> 8) & 0xFFFF);
    const auto index = static_cast<unsigned short>(size & 0xFFFF);
    return fpcard::detail::RunAnnouncedTransfer(*this, REQ_DOWNLOAD_IMAGE, value, index, true,
                                                fpcard::detail::TransferKind::WriteOut, image, size);
}
