#pragma once

#include <fpcard/CUSB.h>

namespace fpcard::detail {

enum class TransferKind { ReadIn, WriteOut };

// One vendor request that announces a blocking bulk transfer, followed by
// that transfer: the shape of the sensor-memory and download operations.
// The device is open only for the duration of the call.
bool RunAnnouncedTransfer(CUSB& device, unsigned char request, unsigned short value, unsigned short index,
                          bool clearRequestData, TransferKind kind, unsigned char* bytes, unsigned int size);

// A blocking bulk read or write on the open device; true when the call
// succeeded (the moved byte count is left in bytesReturned).
bool BlockingRead(CUSB& device, unsigned char* bytes, unsigned int size);
bool BlockingWrite(CUSB& device, const unsigned char* bytes, unsigned int size);

}  // namespace fpcard::detail
