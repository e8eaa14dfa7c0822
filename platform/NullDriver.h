#pragma once

#include <fpcard/backend/Driver.h>

namespace fpcard::platform {

// The backend of a build without a native one and with none installed: no
// device is present, so every open fails; memory comes from the C heap.
Driver& NullDriver();

}  // namespace fpcard::platform
