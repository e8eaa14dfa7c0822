#pragma once

// The USB driver: the platform seam (fpcard/backend/Driver.h) for modules
// reached through any UsbTransport (fpcard/backend/UsbTransport.h). It
// stands in for the modules' kernel driver:
//   - "\\.\LINK" names the module whose hardware IDs select LINK in the
//     device catalogue (the last such device in enumeration order, as
//     discovery decides; while a file of the link is open, the module of
//     that file); the interface claimed is the one a "&MI_nn" hardware ID
//     names, else the device's first interface;
//   - a pipe file's suffix is the endpoint address, which must exist on
//     that interface; the three files of a module share one session;
//   - the vendor request is a control transfer with a 4-byte data stage,
//     the descriptor I/O control the cached 18 bytes;
//   - overlapped reads are asynchronous transfers completed while Wait
//     handles the transport's events;
//   - the setup-service list is the transport's enumeration, with the
//     hardware IDs the transport gives or the standard synthesized ones,
//     and the location text.

#include <fpcard/Export.h>
#include <fpcard/backend/Driver.h>
#include <fpcard/backend/UsbTransport.h>

#include <memory>

namespace fpcard::platform {

// A driver over `transport`, which must outlive it. Destroy the driver only
// when no handle of it is open.
FPCARD_API std::unique_ptr<Driver> MakeUsbDriver(UsbTransport& transport);

// The seam's error value for a transport error (`atOpen`: NoDevice is 2).
FPCARD_API std::uint32_t SeamErrorOf(UsbError error, bool atOpen = false);

}  // namespace fpcard::platform
