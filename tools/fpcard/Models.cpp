#include "Models.h"

#include <fpcard/Constants.h>

namespace fpcard::tool {

bool IsSecondGeneration(std::uint8_t type) { return OneOf(type, {14, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 30, 31}); }
bool HasGpifSensor(std::uint8_t type) { return OneOf(type, {18, 19, 22, 23, 24, 25}); }
bool HasLargeFrameSensor(std::uint8_t type) { return OneOf(type, {27, 30, 31}); }
bool HasCardCommands(std::uint8_t type) { return OneOf(type, {8, 9, 12, 18, 24, 30}); }
bool HasReaderControl(std::uint8_t type) { return OneOf(type, {8, 9, 12, 18, 19, 24, 25, 30, 31}); }

std::string ModelFamily(std::uint8_t type) {
    std::string family;
    if (OneOf(type, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})) family = "first generation";
    else if (HasGpifSensor(type)) family = "second generation, GPIF sensor";
    else if (HasLargeFrameSensor(type)) family = "second generation, large-frame sensor";
    else if (IsSecondGeneration(type)) family = "second generation";
    else return "unknown type";
    if (HasCardCommands(type)) family += ", card reader";
    else if (HasReaderControl(type)) family += ", control-only card reader";
    return family;
}

std::string GateRefusal(unsigned char status, std::uint8_t type, std::uint8_t level) {
    switch (status) {
    case ERR_NOT_INITIALIZED: return "the module has not been identified";
    case ERR_UNSUPPORTED_DEVICE:
        return "module type " + std::to_string(type) + " (" + ModelFamily(type) + ") does not serve this command";
    case ERR_PROTOCOL_LEVEL:
        return "the module's card reader speaks protocol level " + std::to_string(level) +
               ", and this command needs level 2 or more";
    default: return "the module answered with status " + std::to_string(status);
    }
}

}  // namespace fpcard::tool
