#pragma once

#include <fpcard/CUSB.h>

namespace fpcard::detail {

// Derives readPipePath and writePipePath from devicePath: "\86" for the
// second-generation links and "\81" for every other path, always "\02" for
// the OUT pipe. An empty devicePath gives "\81" and "\02".
void ApplyPipeNameRule(CUSB& device);

}  // namespace fpcard::detail
