// fpcard card value init|get|inc|dec: MIFARE Classic value blocks.

#include "CardAccess.h"
#include "CardCommands.h"
#include "ToolError.h"

#include <cstdint>
#include <cstdio>
#include <limits>

namespace fpcard::tool {
namespace {

unsigned ValueBlock(const Arguments& arguments) {
    const unsigned block = ReadBlockNumber(arguments);
    if (block == 0) Fail("block 0 is the card's read-only manufacturer block, not a value block");
    if (IsTrailer(block)) Fail("block " + std::to_string(block) + " is a sector trailer, not a value block");
    return block;
}

std::int32_t ValueOf(const Arguments& arguments, std::int64_t lowest) {
    return static_cast<std::int32_t>(
        ParseSigned(arguments.Required("value"), "--value", lowest, std::numeric_limits<std::int32_t>::max()));
}

enum class Change { Init, Increment, Decrement };

// Runs a value command, then reads the block back to show the result.
void RunChange(Invocation& invocation, Change change) {
    const Arguments& args = invocation.Args();
    const unsigned block = ValueBlock(args);
    const std::int32_t value = ValueOf(args, change == Change::Init ? std::numeric_limits<std::int32_t>::min() : 0);
    CardSession card(invocation);
    switch (change) {
    case Change::Init: Check(card.reader.InitValue(block, value, card.keys)); break;
    case Change::Increment: Check(card.reader.Increment(block, value, card.keys)); break;
    case Change::Decrement: Check(card.reader.Decrement(block, value, card.keys)); break;
    }
    std::printf("block %u: value %d\n", block, Take(card.reader.ReadValue(block, card.keys)));
}

void RunInit(Invocation& invocation) { RunChange(invocation, Change::Init); }
void RunIncrement(Invocation& invocation) { RunChange(invocation, Change::Increment); }
void RunDecrement(Invocation& invocation) { RunChange(invocation, Change::Decrement); }

void RunGet(Invocation& invocation) {
    const unsigned block = ValueBlock(invocation.Args());
    CardSession card(invocation);
    std::printf("block %u: value %d\n", block, Take(card.reader.ReadValue(block, card.keys)));
}

Command ValueSubcommand(const char* name, const char* summary, const char* description, bool takesValue,
                        void (*run)(Invocation&)) {
    std::vector<OptionSpec> options = {
        WithShort({"block", ValueKind::Required, "B", "absolute block number of the value block"}, 'b')};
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
        "Works on MIFARE Classic value blocks: a signed 32-bit value kept three times (once inverted) in a "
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
