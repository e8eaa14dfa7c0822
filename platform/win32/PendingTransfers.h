#pragma once

// Overlapped transfers the system has accepted (the call reported
// ERROR_IO_PENDING) and that have not been seen to finish yet. While one
// is pending the system may still write its record and its buffer; the
// backend therefore never lets the file or the event of such a transfer go
// without waiting for the transfer to end.

#include "platform/win32/Win32Types.h"

namespace fpcard::detail {

// Notes a pending transfer on `file`. False when it cannot be noted (no
// memory); the caller then must not leave the transfer pending.
bool NotePendingTransfer(HANDLE file, OVERLAPPED* record);

// After a wait on `event` succeeded: forgets the transfers signalled
// through it that have finished.
void ForgetFinishedTransfers(HANDLE event);

// Cancels every unfinished transfer on `handle`, or signalled through it
// when it is an event, waits until the system is done with each, and
// forgets them.
void SettleTransfers(HANDLE handle);

// Cancels one transfer and waits until it has ended.
void CancelAndWait(HANDLE file, OVERLAPPED* record);

}  // namespace fpcard::detail
