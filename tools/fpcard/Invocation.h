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
    // Opens and identifies the module (once). Faults armed with --fault
    // hit the calls made after this.
    ModuleSession& Session();
    fpcard::Module& Module() { return Session().Module(); }
    // Ends the run: saves the emulated card's state, if there is one.
    void Finish();

private:
    const ParsedCommandLine& line_;
    GlobalOptions globals_;
    std::unique_ptr<ModuleSession> session_;
};

// Lines that report what a command did (not the data it was asked for):
// left out with --quiet.
void Say(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
void SetVerbosity(Verbosity verbosity);
Verbosity CurrentVerbosity();

}  // namespace fpcard::tool
