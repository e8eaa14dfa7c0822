#include "Invocation.h"

namespace fpcard::tool {

ModuleSession& Invocation::Module(bool identify, bool normalizeImages) {
    if (!session_) {
        session_ = std::make_unique<ModuleSession>(globals_, normalizeImages);
        if (identify) session_->Identify();
        session_->ArmFaults();
    }
    return *session_;
}

void Invocation::Finish() {
    if (session_) session_->SaveCardState();
}

}  // namespace fpcard::tool
