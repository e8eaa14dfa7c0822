#include "Progress.h"

#include "ToolError.h"

#include <cstdio>

#ifdef _WIN32
#include <io.h>
#define FPCARD_ISATTY _isatty
#define FPCARD_FILENO _fileno
#else
#include <unistd.h>
#define FPCARD_ISATTY isatty
#define FPCARD_FILENO fileno
#endif

namespace fpcard::tool {
namespace {

ProgressMode gMode = ProgressMode::Auto;

bool ProgressShown() {
    switch (gMode) {
    case ProgressMode::Always: return true;
    case ProgressMode::Never: return false;
    case ProgressMode::Auto: break;
    }
    return FPCARD_ISATTY(FPCARD_FILENO(stderr)) != 0;
}

}  // namespace

ProgressMode ParseProgressMode(const std::string& text) {
    if (text == "auto") return ProgressMode::Auto;
    if (text == "always") return ProgressMode::Always;
    if (text == "never") return ProgressMode::Never;
    UsageError("--progress must be auto, always or never, not '" + text + "'");
}

void SetProgressMode(ProgressMode mode) { gMode = mode; }

ProgressLine::ProgressLine(std::string label, std::size_t total, std::string unit)
    : label_(std::move(label)), total_(total), unit_(std::move(unit)), shown_(ProgressShown()) {}

ProgressLine::~ProgressLine() {
    if (drawn_) std::fputc('\n', stderr);
}

void ProgressLine::Update(std::size_t done) {
    if (!shown_) return;
    std::fprintf(stderr, "\r%s: %zu/%zu %s", label_.c_str(), done, total_, unit_.c_str());
    std::fflush(stderr);
    drawn_ = true;
}

}  // namespace fpcard::tool
