// The small image capture (request 0xC8): 128 x 128 pixels.

#include <fpcard/CUSB.h>

#include "imaging/ReducedCapture.h"

bool CUSB::GetSmallImage(unsigned char* imageBuffer, unsigned short requestValue, unsigned short requestIndex) {
    static constexpr fpcard::detail::ReducedImage kSmall{REQ_GET_SMALL_IMAGE, SMALL_IMAGE_SIZE,
                                                         &CUSB::FormatSmallImage};
    return fpcard::detail::CaptureReducedImage(*this, kSmall, imageBuffer, requestValue, requestIndex);
}
