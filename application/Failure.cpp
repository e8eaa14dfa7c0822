/*
 * Turns what a module call leaves behind into an Error with a reason and a message. The order
 * matters: BeginCall clears the platform's trace, the caller runs its device operation, and
 * TraceShowsFailure and ModuleFailure then read what was recorded. Gate codes take another way,
 * through IsGateStatus and GateFailure, which go by the status and the device's fields and not by
 * the trace.
 */
#include "application/Failure.h"

#include <fpcard/Model.h>

#include "platform/Platform.h"

namespace fpcard::application {
namespace {

constexpr std::uint32_t kErrorPathNotFound = 3;

// An empty device path means no module was found, so the name does without one.
std::string ModuleName(const CUSB& device) {
    return device.devicePath[0] ? std::string("the module at ") + device.devicePath : std::string("the module");
}

Error OpenFailure(const CUSB& device, const std::string& what, std::uint32_t error) {
    switch (error) {
    case platform::kErrorFileNotFound:
    case kErrorPathNotFound:
    case platform::kErrorDeviceNotConnected:
        return Fault(Reason::NoModule, what + ": " + ModuleName(device) + " is not attached (or its driver is missing)");
    case platform::kErrorAccessDenied:
        return Fault(Reason::PermissionDenied,
                     what + ": " + ModuleName(device) + " is attached, but this user may not open it");
    case platform::kErrorSharingViolation:
        return Fault(Reason::Busy, what + ": " + ModuleName(device) + " is attached, but another program holds it");
    default:
        return Fault(Reason::TransportError,
                     what + ": " + ModuleName(device) + " cannot be opened (system error " + std::to_string(error) + ")");
    }
}

}  // namespace

void BeginCall() { platform::ClearTrace(); }

// Zero in either error field means that nothing went wrong there.
bool TraceShowsFailure() {
    const platform::CallTrace& trace = platform::Trace();
    return trace.openError != 0 || trace.transferError != 0 || trace.timedOut;
}

Error Fault(Reason reason, const std::string& message) { return Error{reason, message}; }

Error ModuleFailure(const CUSB& device, const std::string& what, Reason quiet, const std::string& quietCause) {
    const platform::CallTrace& trace = platform::Trace();
    // The order of the tests decides when several apply. An open error comes first because it can
    // tell a missing module from a busy or forbidden one, and a timeout wins over a transfer error
    // recorded with it.
    if (trace.openError != 0) return OpenFailure(device, what, trace.openError);
    if (device.devicePath[0] == 0) return Fault(Reason::NoModule, what + ": no module is attached");
    if (trace.timedOut) return Fault(Reason::Timeout, what + ": the module did not answer in time");
    if (trace.transferError != 0)
        return Fault(Reason::TransportError,
                     what + ": a transfer to or from the module failed (system error " +
                         std::to_string(trace.transferError) + ")");
    // Reached only when the trace is empty of failures, so the caller's own explanation applies.
    return Fault(quiet, what + ": " + quietCause);
}

bool IsGateStatus(unsigned char status) {
    return status == ERR_NOT_INITIALIZED || status == ERR_UNSUPPORTED_DEVICE || status == ERR_PROTOCOL_LEVEL;
}

Error GateFailure(const CUSB& device, unsigned char status, const std::string& what) {
    switch (status) {
    case ERR_NOT_INITIALIZED: return Fault(Reason::NotSupported, what + ": the module has not been identified");
    case ERR_PROTOCOL_LEVEL:
        return Fault(Reason::NotSupported, what + ": the module's card reader speaks protocol level " +
                                               std::to_string(device.protocolLevel) +
                                               ", which does not serve this command");
    default: {
        // The lookup may find no model for the type; the message then says "unknown type" beside
        // the number.
        const auto model = FindModel(device.deviceType);
        const std::string family = model ? Describe(*model) : "unknown type";
        return Fault(Reason::NotSupported, what + ": module type " + std::to_string(device.deviceType) + " (" +
                                               family + ") does not serve this command");
    }
    }
}

}  // namespace fpcard::application
