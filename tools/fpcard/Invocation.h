#pragma once

// One run of a command: its arguments, the global options, and the module
// session it opens when it needs the module.

#include "Cli.h"
#include "Session.h"

#include <memory>
#include <string>

namespace fpcard::tool {

class Invocation {
public:
    Invocation(const ParsedCommandLine& line, const GlobalOptions& globals) : line_(line), globals_(globals) {}

    const Arguments& Args() const { return line_.arguments; }
    const std::string& Positional(std::size_t index) const { return line_.arguments.Positionals().at(index); }
    const GlobalOptions& Globals() const { return globals_; }
    std::string Words() const { return line_.Words(); }

    // Runs on the emulated module unless --simulate chose one already.
    void SimulateByDefault() { globals_.simulation.enabled = true; }
    // Opens the session (once); with `identify` the module is identified
    // first. Faults armed with --fault hit the calls made after this.
    ModuleSession& Module(bool identify, bool normalizeImages = false);
    // Ends the run: saves the emulated card's state, if there is one.
    void Finish();

private:
    const ParsedCommandLine& line_;
    GlobalOptions globals_;
    std::unique_ptr<ModuleSession> session_;
};

}  // namespace fpcard::tool
