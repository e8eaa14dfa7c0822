// The mini image capture (request 0xC7): 64 x 64 pixels.

#include <fpcard/CUSB.h>

#include "imaging/ReducedCapture.h"

bool CUSB::GetMiniImage(unsigned char* imageBuffer, unsigned short requestValue, unsigned short requestIndex) {
    static constexpr fpcard::detail::ReducedImage kMini{REQ_GET_MINI_IMAGE, MINI_IMAGE_SIZE, &CUSB::FormatMiniImage};
    return fpcard::detail::CaptureReducedImage(*this, kMini, imageBuffer, requestValue, requestIndex);
}
