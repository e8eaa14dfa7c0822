#pragma once

// The shared steps of the reader's operations: calling a card-reader
// status operation of CUSB and turning its status into a Result, and
// finding out why a card command was refused.

#include <fpcard/CUSB.h>
#include <fpcard/Card.h>

#include "application/Failure.h"

#include <string>

namespace fpcard::application {

// A card-reader status (1, 0 or a gate code) of the call just made: {} for
// 1; the gate's error; the trace's failure; else `quiet` with its cause.
Status CardStatus(const CUSB& device, unsigned char status, const std::string& what, Reason quiet,
                  const std::string& quietCause);

// MIFARE Classic value blocks: value, ~value, value, then the address
// byte four times (plain, inverted, plain, inverted).
bool IsValueBlock(const Block& block);
Block ValueBlock(std::int32_t value, std::uint8_t address);

}  // namespace fpcard::application
