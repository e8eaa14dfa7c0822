#include <fpcard/CUSB.h>

#include "device/ControlRequest.h"
#include "device/Gates.h"
#include "device/ModelTable.h"
#include "device/VendorRequest.h"

unsigned char CUSB::GetUsbSpeed(unsigned char* speed) {
    using namespace fpcard::detail;
    if (unsigned char refused = CheckGates(*this, kSecondGenerationTypes, LevelRule::Any)) return refused;
    return RunControlRequest(*this, REQ_GET_USB_SPEED, Word(speed), Word(speed + 2), speed) ? 1 : 0;
}
