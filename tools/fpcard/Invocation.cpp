#include "Invocation.h"

#include <cstdarg>
#include <cstdio>

namespace fpcard::tool {
namespace {

Verbosity gVerbosity = Verbosity::Normal;

}  // namespace

ModuleSession& Invocation::Session() {
    if (!session_) {
        session_ = std::make_unique<ModuleSession>(globals_);
        session_->ArmFaults();
    }
    return *session_;
}

void Invocation::Finish() {
    if (session_) session_->SaveCardState();
}

void Say(const char* format, ...) {
    if (gVerbosity == Verbosity::Quiet) return;
    std::va_list arguments;
    va_start(arguments, format);
    std::vprintf(format, arguments);
    va_end(arguments);
}

void SetVerbosity(Verbosity verbosity) { gVerbosity = verbosity; }
Verbosity CurrentVerbosity() { return gVerbosity; }

}  // namespace fpcard::tool
