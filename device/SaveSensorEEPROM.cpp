// SaveSensorEEPROM: writes `count` bytes of the sensor's non-volatile
// memory from `address`.

#include <fpcard/CUSB.h>

#include "device/AnnouncedTransfer.h"

bool CUSB::SaveSensorEEPROM(unsigned char* buffer, unsigned short address, unsigned short count) {
    return fpcard::detail::RunAnnouncedTransfer(*this, REQ_SAVE_EEPROM, address, count, true,
                                                fpcard::detail::TransferKind::WriteOut, buffer, count);
}
