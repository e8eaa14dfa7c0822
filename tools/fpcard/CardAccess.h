#pragma once

// What the card commands share: the key options and the key set they
// give, reading a key file (a text list, or a 1K/4K dump whose trailers
// give each sector's keys), the block number option, and the lines that
// show blocks.

#include "Cli.h"
#include "Hex.h"
#include "Invocation.h"
#include "MifareLayout.h"

#include <fpcard/Card.h>

#include <string>
#include <vector>

namespace fpcard::tool {

// `options` followed by --key (-k), --keys (-K) and --key-type.
std::vector<OptionSpec> WithKeyOptions(std::vector<OptionSpec> options);

// The keys of the key options: each --key, then a key file's keys; with
// neither, the transport key.
KeySet ReadKeySet(const Arguments& arguments);
// A key file: one hex key per line ('#' comments), or a raw 1K or 4K dump
// whose trailers give each sector's key A and key B.
KeySet ParseKeyFileContent(const Bytes& content, const std::string& fileName);

// --block B (-b), checked against 0..255.
unsigned ReadBlockNumber(const Arguments& arguments);
const OptionSpec& BlockOption();

// The card reader of the session's module.
struct CardSession {
    explicit CardSession(Invocation& invocation) : keys(ReadKeySet(invocation.Args())), reader(invocation.Module()) {}
    KeySet keys;
    Reader reader;
};

// Helpers for the data-carrying card commands.
std::string BlockLine(unsigned block, const std::uint8_t* data);
std::string SectorBlockName(unsigned block);  // "block 7 (trailer of sector 1)"

}  // namespace fpcard::tool
