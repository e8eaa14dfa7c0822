/*
 * Maps each capture operation to its call name, request byte, blank size, CUSB call and the most
 * it may write. All but CaptureRequest switch over the enumerators. A value outside the enum falls
 * through to an empty name, zero or false, but in LargestImage it takes the Ext formula.
 */
#include "support/CaptureOps.h"

#include <algorithm>

namespace fpcard::testing {

const char* CaptureOpName(CaptureOp op) {
    switch (op) {
    case CaptureOp::Full: return "GetImage";
    case CaptureOp::Mini: return "GetMiniImage";
    case CaptureOp::Small: return "GetSmallImage";
    case CaptureOp::Ext: return "GetExtImage";
    }
    return "";
}

unsigned char CaptureRequest(CaptureOp op) {
    // Depends on enumerator order: Full gives REQ_GET_IMAGE, Ext gives REQ_GET_IMAGE + 3, so
    // reordering CaptureOp changes the codes.
    return static_cast<unsigned char>(REQ_GET_IMAGE + static_cast<int>(op));
}

std::size_t BlankSize(CaptureOp op) {
    switch (op) {
    case CaptureOp::Full: return FULL_IMAGE_SIZE;
    case CaptureOp::Mini: return MINI_IMAGE_SIZE;
    case CaptureOp::Small: return SMALL_IMAGE_SIZE;
    case CaptureOp::Ext: return EXT_IMAGE_MIN_SIZE;
    }
    return 0;
}

bool RunCapture(CUSB& device, CaptureOp op, unsigned char* buffer, unsigned short value, unsigned short index) {
    switch (op) {
    case CaptureOp::Full: return device.GetImage(buffer, value, index);
    case CaptureOp::Mini: return device.GetMiniImage(buffer, value, index);
    case CaptureOp::Small: return device.GetSmallImage(buffer, value, index);
    case CaptureOp::Ext: return device.GetExtImage(buffer, value, index);
    }
    return false;
}

std::size_t LargestImage(CaptureOp op, std::uint32_t word) {
    // 0x0A08001B splits into type 27, wu 8 and hu 10, hence 64 * 8 * 10 = 5120 bytes below. Bits 8
    // to 15 are ignored.
    const std::size_t type = word & 0xFF, wu = (word >> 16) & 0xFF, hu = word >> 24;
    switch (op) {
    case CaptureOp::Full: return FULL_IMAGE_SIZE;
    case CaptureOp::Mini: return MINI_IMAGE_SIZE;
    case CaptureOp::Small: return SMALL_IMAGE_SIZE;
    case CaptureOp::Ext: break;
    }
    std::size_t size = 4 * wu * hu;
    if (type == 27 || type == 30 || type == 31) size = 64 * wu * hu;
    if (type == 18 || type == 19 || (type >= 22 && type <= 25)) size = SENSOR_IMAGE_SIZE;
    // A zero wu or hu makes the product 0; the floor keeps room for the blank image that BlankSize
    // gives for Ext.
    return std::max<std::size_t>(size, EXT_IMAGE_MIN_SIZE);
}

}  // namespace fpcard::testing
