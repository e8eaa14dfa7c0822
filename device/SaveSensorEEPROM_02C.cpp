// SaveSensorEEPROM_02C: writes the sensor's non-volatile memory of the 02C
// modules, then reads the bytes back into a scratch buffer. The result is
// that of the write: the module's read-back is drained, not compared.

#include <fpcard/CUSB.h>

#include "device/BulkIo.h"
#include "device/DeviceSession.h"
#include "device/VendorRequest.h"
#include "platform/Resources.h"

bool CUSB::SaveSensorEEPROM_02C(unsigned char* buffer, unsigned short address, unsigned short count) {
    using namespace fpcard::detail;
    DeviceSession session(*this, 0);
    if (!session.IsOpen()) return false;
    requestData = 0;
    if (!SendAcceptedRequest(*this, REQ_SAVE_EEPROM_02C, address, count)) return false;

    fpcard::platform::Buffer scratch(count);
    if (!BlockingWrite(*this, buffer, count)) return false;
    if (scratch) BlockingRead(*this, scratch.Data(), count, Landing::WorkArea);
    return true;
}
