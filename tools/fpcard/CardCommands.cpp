// fpcard card: the card reader; here the group itself and the commands
// that need no key (serial number, reader version, RF field).

#include "CardAccess.h"
#include "CardCommands.h"
#include "Commands.h"
#include "ToolError.h"

#include <fpcard/Constants.h>

#include <cstdio>

namespace fpcard::tool {
namespace {

void RunSerial(Invocation& invocation) {
    CardSession card(invocation);
    unsigned char serial[READER_MAX_DATA] = {};
    unsigned short length = 0;
    card.Check(card.Device().ReadSerial(serial, &length, 0), "cannot read the card's serial number");
    std::printf("%s\n", HexString(serial, length, false).c_str());
}

void RunVersion(Invocation& invocation) {
    CardSession card(invocation);
    unsigned char version[READER_MAX_DATA] = {};
    unsigned short length = 0;
    card.Check(card.Device().ReadVersion(version, &length, 0), "cannot read the reader's version");
    bool printable = length > 0;
    for (unsigned short i = 0; i < length; ++i) printable = printable && version[i] >= 0x20 && version[i] < 0x7F;
    if (printable) std::printf("%.*s\n", static_cast<int>(length), reinterpret_cast<const char*>(version));
    else std::printf("%s\n", HexString(version, length).c_str());
}

void RunField(Invocation& invocation) {
    const bool on = ParseOnOff(invocation.Positional(0), "the field setting");
    CardSession card(invocation);
    CUSB& device = card.Device();
    card.Check(on ? device.RfPowerOn(0) : device.RfPowerOff(0), "cannot switch the RF field");
    std::printf("RF field %s\n", on ? "on" : "off");
}

}  // namespace

Command CardCommand() {
    return Group(
        "card", "the contactless card reader and MIFARE Classic cards",
        "Drives the module's card reader. The memory and value commands take the card's key with --key HEX\n"
        "or from a key file with --keys FILE (so that keys stay out of the shell history), and --key-type\n"
        "a|b; without either the transport key FFFFFFFFFFFF is used. Block numbers are absolute (0..63 on\n"
        "a 1K card, 0..255 on a 4K card).",
        {Leaf("serial", "", "read the serial number (UID) of the card in the field",
              "Reads the serial number (UID) of the card in the field and prints it as hex.", RunSerial),
         Leaf("version", "", "read the card reader's version",
              "Reads the card reader's version and prints it (as text when it is printable).", RunVersion),
         Leaf("field", "on|off", "switch the reader's RF field on or off", "Switches the card reader's RF field on or off.",
              RunField, {}, 1, 1),
         CardReadCommand(), CardWriteCommand(), CardDumpCommand(), CardRestoreCommand(), CardValueCommand(),
         CardApduCommand()});
}

}  // namespace fpcard::tool
