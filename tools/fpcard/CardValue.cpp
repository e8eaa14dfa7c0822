// fpcard card value init|get|inc|dec: MIFARE Classic value blocks.

#include "CardAccess.h"
#include "CardCommands.h"
#include "ToolError.h"

#include <fpcard/Constants.h>

#include <cstdint>
#include <cstdio>
#include <limits>

namespace fpcard::tool {
namespace {

using ValueOperation = unsigned char (CUSB::*)(unsigned char, unsigned char, unsigned char, unsigned char*,
                                               unsigned char*, unsigned short);

// Value blocks hold the value little-endian, as a signed 32-bit number.
std::array<unsigned char, 4> ValueBytes(std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    return {static_cast<unsigned char>(bits), static_cast<unsigned char>(bits >> 8),
            static_cast<unsigned char>(bits >> 16), static_cast<unsigned char>(bits >> 24)};
}

unsigned ValueBlock(const Arguments& arguments) {
    const unsigned block = ReadBlockNumber(arguments);
    if (block == 0) Fail("block 0 is the card's read-only manufacturer block, not a value block");
    if (IsTrailer(block)) Fail("block " + std::to_string(block) + " is a sector trailer, not a value block");
    return block;
}

// Runs a value command, then reads the block back to show the result.
void RunChange(Invocation& invocation, ValueOperation operation, const char* verb, std::int64_t lowest) {
    const Arguments& args = invocation.Args();
    const unsigned block = ValueBlock(args);
    const auto value = static_cast<std::int32_t>(
        ParseSigned(args.Required("value"), "--value", lowest, std::numeric_limits<std::int32_t>::max()));
    CardSession card(invocation);
    const unsigned sector = SectorOfBlock(block);
    auto bytes = ValueBytes(value);
    card.RunWithKeys(std::string("cannot ") + verb + " block " + std::to_string(block), sector,
                     [&](unsigned char type, unsigned char* key) {
                         return (card.Device().*operation)(type, static_cast<unsigned char>(sector),
                                                           static_cast<unsigned char>(BlockInSector(block)), key,
                                                           bytes.data(), 0);
                     });
    std::printf("block %u: value %d\n", block, card.ReadValue(block));
}

void RunInit(Invocation& invocation) {
    RunChange(invocation, &CUSB::PreValue, "format", std::numeric_limits<std::int32_t>::min());
}
void RunIncrement(Invocation& invocation) { RunChange(invocation, &CUSB::IncrementValue, "increment", 0); }
void RunDecrement(Invocation& invocation) { RunChange(invocation, &CUSB::DecrementValue, "decrement", 0); }

void RunGet(Invocation& invocation) {
    const unsigned block = ValueBlock(invocation.Args());
    CardSession card(invocation);
    std::printf("block %u: value %d\n", block, card.ReadValue(block));
}

Command ValueSubcommand(const char* name, const char* summary, const char* description, bool takesValue,
                        void (*run)(Invocation&)) {
    std::vector<OptionSpec> options = {{"block", ValueKind::Required, "B", "absolute block number of the value block"}};
    if (takesValue)
        options.push_back({"value", ValueKind::Required, "N",
                           std::string(name) == "init" ? "the starting value (signed 32-bit)" : "the amount (0..2147483647)"});
    return Leaf(name, std::string("--block B") + (takesValue ? " --value N" : "") + " [--key HEX | --keys FILE] [--key-type a|b]",
                summary, description, run, WithKeyOptions(std::move(options)));
}

}  // namespace

Command CardValueCommand() {
    return Group(
        "value", "format, read, increment or decrement a value block",
        "Works on MIFARE Classic value blocks: a signed 32-bit value kept three times (once inverted) in a\n"
        "data block. 'init' formats a block as a value block; the others need a block in that format.",
        {ValueSubcommand("init", "format a block as a value block",
                         "Formats a data block as a value block holding N, and prints the value read back.", true, RunInit),
         ValueSubcommand("get", "read a value block", "Reads a value block and prints its value.", false, RunGet),
         ValueSubcommand("inc", "increment a value block", "Increments a value block by N, and prints the new value.", true,
                         RunIncrement),
         ValueSubcommand("dec", "decrement a value block", "Decrements a value block by N, and prints the new value.", true,
                         RunDecrement)});
}

}  // namespace fpcard::tool
