// LoadSensorEEPROM_02C: LoadSensorEEPROM with the request of the 02C
// modules.

#include <fpcard/CUSB.h>

#include "device/AnnouncedTransfer.h"

bool CUSB::LoadSensorEEPROM_02C(unsigned short address, unsigned short count, unsigned char* buffer) {
    return fpcard::detail::RunAnnouncedTransfer(*this, REQ_LOAD_EEPROM_02C, address, count, false,
                                                fpcard::detail::TransferKind::ReadIn, buffer, count);
}
