#pragma once

// Kept for older includes: the seam is fpcard/backend/Driver.h.
#include <fpcard/backend/Driver.h>
