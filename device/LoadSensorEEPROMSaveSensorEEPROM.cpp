// Reading and writing the sensor's non-volatile memory.

#include <fpcard/CUSB.h>

#include "device/AnnouncedTransfer.h"
#include "device/BulkIo.h"
#include "device/DeviceSession.h"
#include "device/VendorRequest.h"
#include "platform/Resources.h"

using fpcard::detail::RunAnnouncedTransfer;
using fpcard::detail::TransferKind;

bool CUSB::LoadSensorEEPROM(unsigned short address, unsigned short count, unsigned char* buffer) {
    return RunAnnouncedTransfer(*this, REQ_LOAD_EEPROM, address, count, false, TransferKind::ReadIn, buffer, count);
}

bool CUSB::LoadSensorEEPROM_02C(unsigned short address, unsigned short count, unsigned char* buffer) {
    return RunAnnouncedTransfer(*this, REQ_LOAD_EEPROM_02C, address, count, false, TransferKind::ReadIn, buffer,
                                count);
}

bool CUSB::SaveSensorEEPROM(unsigned char* buffer, unsigned short address, unsigned short count) {
    return RunAnnouncedTransfer(*this, REQ_SAVE_EEPROM, address, count, true, TransferKind::WriteOut, buffer, count);
}

// Writes, then reads the bytes back into a scratch buffer. The result is
// that of the write: the module's read-back is drained, not compared.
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
