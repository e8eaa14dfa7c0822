// LoadSensorEEPROM: reads `count` bytes of the sensor's non-volatile memory
// from `address`.

#include <fpcard/CUSB.h>

#include "device/AnnouncedTransfer.h"

bool CUSB::LoadSensorEEPROM(unsigned short address, unsigned short count, unsigned char* buffer) {
    return fpcard::detail::RunAnnouncedTransfer(*this, REQ_LOAD_EEPROM, address, count, false,
                                                fpcard::detail::TransferKind::ReadIn, buffer, count);
}
