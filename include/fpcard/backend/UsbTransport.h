#pragma once

// The USB transport: what the library's USB driver (platform/usb/) needs of
// a USB stack to stand in for the modules' kernel driver. A transport lists
// the attached devices, opens and claims one interface of a device, and
// moves control and bulk transfers; the driver on top of it implements the
// platform seam (fpcard/backend/Driver.h): device paths and pipe files, the
// two I/O controls, overlapped reads with events, the setup service's list.
//
// Two transports exist: the libusb-1.0 one (platform/libusb/) for real
// modules, and the emulator's module model. Both are driven by the same
// driver, so the emulator tests the translation that real modules go
// through.
//
// Threads and locking. A transport is safe to call from several threads at
// once: the driver serves every module of the process, and objects on
// different modules may run on different threads. Calls on one session come
// from one thread at a time, except that completions of that session's
// transfers may run on whichever thread pumps events (HandleEvents), cancels
// (UsbSession::CancelTransfers, the session's destructor) or submits
// (synchronous completion). A transport calls back into the driver only
// through a completion. A completion records a result, signals an event of
// the driver and drops its references; it never calls the transport, so a
// transport may run it while holding its own locks.
//
// Error values. Every call returns a UsbError. The driver maps them onto the
// seam's error values; which ones matter is said at each call. A transport
// that cannot tell errors apart returns Io (or Other).

#include <fpcard/Export.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fpcard::platform {

enum class UsbError {
    Ok,
    Io,            // the transfer failed on the bus
    InvalidParam,  // a value the transport cannot carry
    Access,        // the user may not open the device (permissions)
    NoDevice,      // the device is gone (unplugged), also in the middle of a transfer
    NotFound,      // no such device, interface or endpoint
    Busy,          // the interface is held by another program or driver
    Timeout,       // the time-out of the call has passed
    Pipe,          // the endpoint stalled
    Overflow,      // the device sent more than the buffer holds
    Cancelled,     // the transfer was cancelled (CancelTransfers, or the session closed)
    NoMem,         // memory could not be had
    NotSupported,  // the operation is not available on this system
    Other,
};

// Readable name of an error value, for messages ("NoDevice").
FPCARD_API const char* UsbErrorName(UsbError error);

// An endpoint of an interface, from its endpoint descriptor.
struct UsbEndpoint {
    std::uint8_t address = 0;          // bEndpointAddress: bit 7 set for IN
    std::uint8_t attributes = 0;       // bmAttributes: 2 for bulk
    std::uint16_t maxPacketSize = 0;   // wMaxPacketSize
};

// An interface of the active configuration (its alternate setting 0).
struct UsbInterface {
    std::uint8_t number = 0;           // bInterfaceNumber
    std::uint8_t interfaceClass = 0;   // 0xFF for the modules (vendor-specific)
    std::uint8_t interfaceSubClass = 0;
    std::uint8_t interfaceProtocol = 0;
    std::vector<UsbEndpoint> endpoints;
};

// One attached device, as one enumeration saw it.
struct UsbDeviceInfo {
    // The transport's own reference to the device (for example a
    // referenced libusb_device), handed back to Open. The driver keeps it
    // only as long as it keeps this record.
    std::shared_ptr<void> device;
    // Equal for the same attached device in every enumeration, different
    // between devices attached at the same time (for example bus number and
    // address). The driver shares one session per identity.
    std::uint64_t identity = 0;
    // The 18 bytes of the device descriptor, as the device sent them.
    std::array<std::uint8_t, 18> descriptor{};
    // The interfaces of the active configuration; for a device that is not
    // configured yet, those of the configuration Open will set (so that a
    // composite device still has its &MI_nn hardware IDs); empty when the
    // configuration could not be read.
    std::vector<UsbInterface> interfaces;
    // Hardware-ID strings in the form of the Windows setup service. Empty:
    // the driver synthesizes the standard ones (UsbHardwareIds below). A
    // transport fills them only when it knows better than the descriptor.
    std::vector<std::string> hardwareIds;
    // Where the device sits, for people ("bus 1 port 2"); empty where
    // unknown.
    std::string location;

    std::uint16_t VendorId() const { return static_cast<std::uint16_t>(descriptor[8] | (descriptor[9] << 8)); }
    std::uint16_t ProductId() const { return static_cast<std::uint16_t>(descriptor[10] | (descriptor[11] << 8)); }
    std::uint16_t DeviceRelease() const {
        return static_cast<std::uint16_t>(descriptor[12] | (descriptor[13] << 8));
    }
};

// The standard hardware IDs of a device, upper-case hex:
//   "USB\VID_xxxx&PID_yyyy&REV_zzzz", "USB\VID_xxxx&PID_yyyy",
// and for a composite device (device class 0 or 0xEF with more than one
// interface) "USB\VID_xxxx&PID_yyyy&MI_nn" for each interface, in order.
FPCARD_API std::vector<std::string> SynthesizedHardwareIds(const UsbDeviceInfo& device);
// The device's hardware IDs: the transport's own when it gave some, else
// the synthesized ones.
FPCARD_API std::vector<std::string> UsbHardwareIds(const UsbDeviceInfo& device);

// The 8-byte setup packet of a control transfer.
struct UsbSetup {
    std::uint8_t requestType = 0;  // bmRequestType: bit 7 set for device-to-host
    std::uint8_t request = 0;      // bRequest
    std::uint16_t value = 0;       // wValue
    std::uint16_t index = 0;       // wIndex
    std::uint16_t length = 0;      // wLength: bytes of the data stage
};

// The end of an asynchronous transfer: its status (Ok, or why it ended:
// Cancelled, NoDevice, Pipe, Overflow, Io ...) and the bytes that arrived
// before it ended (also after an error or a cancel).
using UsbCompletion = std::function<void(UsbError status, std::size_t transferred)>;

// An open device with one claimed interface. Destroying it releases the
// interface and closes the device; before that, the driver has cancelled
// and settled every transfer it submitted on it (a transport still settles
// whatever is left, as CancelTransfers does, before its destructor returns).
//
// Time-outs are in milliseconds; 0 means none (wait as long as it takes).
class FPCARD_API UsbSession {
public:
    virtual ~UsbSession();

    // A control transfer on endpoint 0. `data` holds setup.length bytes: the
    // bytes to send for a host-to-device request, the room for the answer
    // for a device-to-host one. `*transferred` receives the bytes of the
    // data stage that moved.
    //   Called: for the vendor-request I/O control, always with wLength 4
    //   (the request block's 4 data bytes are the data stage) and a
    //   time-out of 5000 ms, so that a module that never answers does not
    //   hang its caller.
    //   Results that matter: Ok; Pipe (the device stalled the request: the
    //   seam call fails); NoDevice; Timeout. The stall of endpoint 0 clears
    //   itself with the next setup packet; the driver does not clear it.
    virtual UsbError Control(const UsbSetup& setup, std::uint8_t* data, std::uint32_t timeoutMs,
                             std::size_t* transferred) = 0;

    // A blocking bulk OUT transfer of `size` bytes to `endpoint` (bit 7
    // clear). Returns when every byte has gone out or the transfer failed.
    // Sizes may exceed what the system carries in one transfer (16 MiB for
    // usbfs): the transport splits them and returns when all parts are done.
    //   Called: for every Write on the OUT pipe, without time-out (0).
    //   Results that matter: Ok; Pipe (stall: the driver calls ClearHalt);
    //   NoDevice; Timeout.
    virtual UsbError BulkOut(std::uint8_t endpoint, const std::uint8_t* data, std::size_t size, std::uint32_t timeoutMs,
                             std::size_t* transferred) = 0;

    // A blocking bulk IN transfer of up to `size` bytes (size > 0; the driver
    // completes 0-byte reads itself). Returns when `size` bytes arrived, or a
    // short or zero-length packet ended the transfer, or it failed; splits
    // large sizes like BulkOut. `*transferred` receives the bytes that
    // arrived, also on failure.
    //   Called: for a blocking Read, and for a Read with an async record
    //   on a pipe opened without overlapped I/O; without time-out (0).
    //   Results that matter: Ok; Timeout (also the emulator's answer when
    //   nothing would ever arrive); Pipe (the driver calls ClearHalt);
    //   Overflow; NoDevice.
    virtual UsbError BulkIn(std::uint8_t endpoint, std::uint8_t* data, std::size_t size, std::uint32_t timeoutMs,
                            std::size_t* transferred) = 0;

    // Starts an asynchronous bulk IN transfer of up to `size` bytes (size >
    // 0) without a time-out, into `data`, which stays valid until the
    // completion has run. Returns Ok when the transfer was submitted: its
    // completion then runs exactly once, from HandleEvents, from
    // CancelTransfers or the session's destructor (status Cancelled), or
    // before SubmitBulkIn returns when the transport could complete it at
    // once (the driver then reports the read complete rather than pending).
    // On any other result the transfer was not submitted and the completion
    // never runs.
    //   Called: for an overlapped Read on the IN pipe.
    //   Results that matter: Ok; NoDevice; NoMem.
    virtual UsbError SubmitBulkIn(std::uint8_t endpoint, std::uint8_t* data, std::size_t size,
                                  UsbCompletion completion) = 0;

    // Cancels every transfer of this session on `endpoint` that is still
    // pending and returns only when each of their completions has run (the
    // buffers are often on the caller's stack and go away right after). A
    // transfer that completed in the meantime completes normally. Nothing
    // pending is no error.
    //   Called: by Cancel and Close of the IN pipe.
    //   Results: not examined by the driver; every completion has run
    //   before the call returns, whatever it returns (NoDevice too).
    virtual UsbError CancelTransfers(std::uint8_t endpoint) = 0;

    // Clears a halt (stall) of `endpoint`, so that the next transfer on it
    // can go through.
    //   Called: right after a blocking bulk transfer ended with Pipe; for
    //   an asynchronous read that ended with Pipe (whose completion may not
    //   call the transport), at the next Read, Cancel or Close of the pipe.
    //   Results: not examined by the driver.
    virtual UsbError ClearHalt(std::uint8_t endpoint) = 0;
};

class FPCARD_API UsbTransport {
public:
    virtual ~UsbTransport();

    // Lists the devices attached now: a fresh snapshot on every call, so
    // that a device plugged in since the last call is found, in the order
    // the system lists them. Filling a record reads no more than the
    // system has cached (descriptors) where it can; a device whose
    // descriptors cannot be read is left out.
    //   Called: when the setup service's list is opened, and at every open
    //   of a file (to find the device of its link).
    //   Results that matter: Ok; anything else fails the list (the seam
    //   call reports it with the mapped error value).
    virtual UsbError Enumerate(std::vector<UsbDeviceInfo>* devices) = 0;

    // Opens the device of a record from Enumerate and claims
    // `interfaceNumber` (a kernel driver bound to it is detached where the
    // system allows it; an unconfigured device is set to its first
    // configuration). On Ok, `*session` holds the open session.
    //   Called: when the first of a module's three files (control device,
    //   IN pipe, OUT pipe) is opened; the driver shares the session among
    //   them and destroys it when the last one closes. The driver holds
    //   its handle table's lock during the call, so the seam calls of other
    //   threads wait for it: Open must not wait for any of them.
    //   Results that matter, each told apart for the user: Access (the user
    //   may not open it), Busy (another program or driver holds the
    //   interface), NoDevice (gone since the enumeration), NotFound (no such
    //   interface).
    virtual UsbError Open(const UsbDeviceInfo& device, std::uint8_t interfaceNumber,
                          std::unique_ptr<UsbSession>* session) = 0;

    // Handles the transport's events (completions of submitted transfers)
    // until `done` is true or `timeoutMs` have passed (0xFFFFFFFF: no
    // time-out). Completions of any session may run during the call, on
    // this thread. `done` is set by a completion (on any thread); the
    // transport checks it before it waits and after each round of events.
    // The real transports wait in real time; the emulator's transport
    // advances its simulated clock by the time it would have waited.
    //   Called: by the seam's Wait on an event that is not yet signalled.
    //   Results: Ok (done is true), Timeout (time is up and done is still
    //   false); anything else fails the wait. The emulator answers
    //   InvalidParam to a wait without time-out that nothing could end.
    virtual UsbError HandleEvents(std::uint32_t timeoutMs, const std::atomic<bool>& done) = 0;

    // Waits `milliseconds` (the emulator: on its simulated clock).
    virtual void Pause(std::uint32_t milliseconds) = 0;
};

}  // namespace fpcard::platform
