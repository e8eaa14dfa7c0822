#pragma once

// The command line: a tree of commands with long options, parsed into the
// chosen command and its arguments, and the help text of every node.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fpcard::tool {

class Invocation;

enum class ValueKind {
    None,      // --flag
    Required,  // --name VALUE or --name=VALUE
    Optional,  // --name, --name=VALUE, or --name N for a decimal number N
};

struct OptionSpec {
    std::string name;       // without the leading dashes
    ValueKind kind = ValueKind::None;
    std::string valueName;  // shown in the help, e.g. "FILE"
    std::string help;
    bool repeatable = false;
    char shortName = 0;     // -o for --out; 0: none
};

// The same option with a one-letter form.
OptionSpec WithShort(OptionSpec option, char shortName);

struct Command {
    std::string name;
    std::string usage;        // what follows the command words in "usage:"
    std::string summary;      // one line, shown in the parent's list
    std::string description;  // paragraphs of the command's own help
    std::vector<OptionSpec> options;
    int minArgs = 0;          // positional arguments
    int maxArgs = 0;          // -1: any number
    void (*run)(Invocation&) = nullptr;
    std::vector<Command> subcommands;
};

// A command that runs, with `minArgs` to `maxArgs` positional arguments.
Command Leaf(std::string name, std::string usage, std::string summary, std::string description,
             void (*run)(Invocation&), std::vector<OptionSpec> options = {}, int minArgs = 0, int maxArgs = 0);
// A command that only groups others.
Command Group(std::string name, std::string summary, std::string description, std::vector<Command> subcommands);

// The options and positional arguments given to a command.
class Arguments {
public:
    bool Has(const std::string& name) const;
    // The value of an option, or nullopt when it was not given (a flag or
    // an optional value given without "=" yields an empty string).
    std::optional<std::string> Find(const std::string& name) const;
    std::vector<std::string> All(const std::string& name) const;
    const std::vector<std::string>& Positionals() const { return positionals_; }

    // The value of an option that must be there.
    std::string Required(const std::string& name) const;
    // Numbers are decimal or 0x-prefixed hexadecimal.
    std::uint64_t Unsigned(const std::string& name, std::uint64_t max) const;
    std::uint64_t UnsignedOr(const std::string& name, std::uint64_t max, std::uint64_t fallback) const;

    void Add(const std::string& name, const std::string& value) { options_.push_back({name, value}); }
    void AddPositional(const std::string& value) { positionals_.push_back(value); }

private:
    struct Given {
        std::string name;
        std::string value;
    };
    std::vector<Given> options_;
    std::vector<std::string> positionals_;
};

// A parsed command line: the chain of commands from the root to the chosen
// one, its arguments, and whether help was asked for.
struct ParsedCommandLine {
    std::vector<const Command*> path;
    Arguments arguments;
    bool help = false;

    const Command& Chosen() const { return *path.back(); }
    std::string Words() const;  // "fpcard card read"
};

// Throws a usage ToolError for an unknown command or option, a missing or
// unexpected value, a repeated option or a wrong number of arguments.
// Short options take their value from the next word or the rest of the
// word (-o FILE, -oFILE); flags can be bundled (-qv). "-" alone is an
// argument (standard input or output).
ParsedCommandLine ParseCommandLine(const Command& root, const std::vector<OptionSpec>& globalOptions,
                                   const std::vector<std::string>& args);

// The help of the chosen command, wrapped at 80 columns.
std::string HelpText(const ParsedCommandLine& line, const std::vector<OptionSpec>& globalOptions);
constexpr std::size_t kHelpWidth = 80;

// Number parsing shared with positional arguments and hex-free values.
std::uint64_t ParseUnsigned(const std::string& text, const std::string& what, std::uint64_t max);
std::int64_t ParseSigned(const std::string& text, const std::string& what, std::int64_t min, std::int64_t max);
// "on"/"off" (also 1/0, true/false).
bool ParseOnOff(const std::string& text, const std::string& what);

}  // namespace fpcard::tool
