#pragma once

// How the application layer names the cause of a failed CUSB call: the
// thread's CallTrace says whether an open, a transfer or a wait failed;
// when none did, the module (or card) answered and said no.

#include <fpcard/CUSB.h>
#include <fpcard/Result.h>

#include <string>

namespace fpcard::application {

// Clears the trace: call right before the CUSB call to be judged.
void BeginCall();

// The error of a failed module call described by `what` ("cannot read the
// sensor memory"). From the trace when it holds a failure; else `quiet`
// with `quietCause` ("the module refused the request").
Error ModuleFailure(const CUSB& device, const std::string& what, Reason quiet, const std::string& quietCause);

// Whether the trace holds a failure of its own (an open, a transfer, a wait).
bool TraceShowsFailure();

// The error of a card-reader gate status (ERR_NOT_INITIALIZED and the
// two refusals), for `what`.
Error GateFailure(const CUSB& device, unsigned char status, const std::string& what);
bool IsGateStatus(unsigned char status);

Error Fault(Reason reason, const std::string& message);

}  // namespace fpcard::application
