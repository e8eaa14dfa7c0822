// fpcard card apdu: ISO 7816-4 commands to a card that speaks ISO/IEC
// 14443-4, through the library's block transport.

#include "CardAccess.h"
#include "CardCommands.h"
#include "ToolError.h"

#include <cstdio>

namespace fpcard::tool {
namespace {

void RunApdu(Invocation& invocation) {
    std::vector<Bytes> apdus;
    // Parses every APDU before the reader is set up, so a typing mistake in the last one means
    // that none is sent.
    for (const std::string& text : invocation.Args().Positionals()) apdus.push_back(ParseHex(text, "the APDU"));
    Reader reader(invocation.Module());
    IsoDepSession session = Take(reader.OpenIsoDep());
    std::printf("ATS %s\n", HexString(session.Ats()).c_str());
    for (const Bytes& apdu : apdus) {
        // Printed before the exchange, so that after a failure the last ">" line shows the command
        // that got no answer.
        std::printf("> %s\n", HexString(apdu).c_str());
        std::printf("< %s\n", HexString(Take(session.Transceive(apdu))).c_str());
    }
    // A failed close makes the command fail even though all responses have been printed by then.
    Check(session.Close());
}

}  // namespace

Command CardApduCommand() {
    return Leaf("apdu", "HEX...", "send APDUs to an ISO/IEC 14443-4 card",
                "Wakes and selects the card, opens block transport with RATS, sends each APDU (hex) and prints each "
                "response (data and status word), and closes with S(DESELECT). Long commands and answers travel in "
                "chained blocks; a card that asks for more time gets it.",
                RunApdu, {}, 1, -1);
}

}  // namespace fpcard::tool
