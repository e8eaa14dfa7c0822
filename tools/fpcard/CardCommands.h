#pragma once

// The commands under "fpcard card", one file per group.

#include "Cli.h"

namespace fpcard::tool {

Command CardReadCommand();     // CardMemory.cpp
Command CardWriteCommand();    // CardMemory.cpp
Command CardDumpCommand();     // CardDump.cpp
Command CardRestoreCommand();  // CardDump.cpp
Command CardValueCommand();    // CardValue.cpp
Command CardApduCommand();     // CardApdu.cpp

}  // namespace fpcard::tool
