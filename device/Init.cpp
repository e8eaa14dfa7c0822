// Init: identification of the module (mode 0) and the other init request.

#include <fpcard/CUSB.h>

#include "device/ControlRequest.h"
#include "platform/Platform.h"

namespace {
// First-generation modules need this long after identification.
constexpr std::uint32_t kFirstGenerationSettleMs = 1000;
constexpr unsigned char kFirstSecondGenerationType = 13;
}  // namespace

bool CUSB::Init(int mode, unsigned char* reply) {
    if (mode != 0) return fpcard::detail::RunControlRequest(*this, REQ_INIT_OTHER, 0, 0, reply);

    unsigned char answer[4];
    if (!fpcard::detail::RunControlRequest(*this, REQ_IDENTIFY, 0, 0, answer)) return false;
    for (int i = 0; i < 4; ++i) reply[i] = answer[i];

    // The device is closed again by now.
    if (answer[0] < kFirstSecondGenerationType) fpcard::platform::Pause(kFirstGenerationSettleMs);
    deviceType = answer[0];
    protocolLevel = answer[1];
    initialized = 1;
    return true;
}
