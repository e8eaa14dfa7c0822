#pragma once

// Every card operation of the library as one table, for the tests that run
// them all: gates, fault sweep, hostile replies.

#include <fpcard/CUSB.h>
#include <fpcard/emulator/Reader.h>

#include <functional>
#include <string>
#include <vector>

namespace fpcard::testing {

enum class CardFamily {
    FieldSwitch,     // reader-control types, level 2 and above
    Identification,  // reader-control types, any level
    CardCommand,     // card-command types, level 2 and above
    FirstGeneration, // first-generation types, level 1 and below
};

struct CardOperation {
    std::string name;
    CardFamily family;
    std::uint8_t level;       // the protocol level of the module it normally runs on
    std::size_t dataSize;     // bytes the operation may write to its data buffer (0: none)
    // Runs the operation with the data buffer and length word given.
    std::function<unsigned char(CUSB&, unsigned char* data, unsigned short* length)> run;
    // Brings a fresh emulated card into the state in which the operation succeeds.
    std::function<void(emulator::ReaderModel&)> prepare = nullptr;
    // The reply status does not decide the result (it is 1 whenever a reply came).
    bool ignoresStatus = false;
};

const std::vector<CardOperation>& AllCardOperations();

}  // namespace fpcard::testing
