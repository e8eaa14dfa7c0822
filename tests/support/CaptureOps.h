#pragma once

// The four capture operations behind one name, and the buffer sizes they
// need: shared by the capture tests and the fuzz targets.

#include <fpcard/CUSB.h>

#include <cstddef>
#include <cstdint>

namespace fpcard::testing {

enum class CaptureOp { Full, Mini, Small, Ext };

const char* CaptureOpName(CaptureOp op);
unsigned char CaptureRequest(CaptureOp op);
// Bytes of 255 a blank image writes.
std::size_t BlankSize(CaptureOp op);
bool RunCapture(CUSB& device, CaptureOp op, unsigned char* buffer, unsigned short value = 0,
                unsigned short index = 0);
// The largest image the capture may write for this status word, as CUSB.h
// gives it.
std::size_t LargestImage(CaptureOp op, std::uint32_t word);

}  // namespace fpcard::testing
