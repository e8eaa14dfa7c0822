#include "platform/win32/PendingTransfers.h"

#include <iterator>
#include <new>
#include <vector>

namespace fpcard::detail {
namespace {

struct PendingTransfer {
    HANDLE file;
    HANDLE event;  // copied when noted: a finished record may be gone
    OVERLAPPED* record;
};

SRWLOCK lock = SRWLOCK_INIT;
std::vector<PendingTransfer> pending;

class ExclusiveHold {
public:
    ExclusiveHold() { AcquireSRWLockExclusive(&lock); }
    ~ExclusiveHold() { ReleaseSRWLockExclusive(&lock); }
    ExclusiveHold(const ExclusiveHold&) = delete;
    ExclusiveHold& operator=(const ExclusiveHold&) = delete;
};

}  // namespace

bool NotePendingTransfer(HANDLE file, OVERLAPPED* record) {
    ExclusiveHold hold;
    try {
        pending.push_back({file, record->hEvent, record});
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void ForgetFinishedTransfers(HANDLE event) {
    ExclusiveHold hold;
    for (auto it = pending.begin(); it != pending.end();) {
        if (it->event == event && HasOverlappedIoCompleted(it->record))
            it = pending.erase(it);
        else
            ++it;
    }
}

void CancelAndWait(HANDLE file, OVERLAPPED* record) {
    if (HasOverlappedIoCompleted(record)) return;
    CancelIoEx(file, record);
    DWORD transferred = 0;
    GetOverlappedResult(file, record, &transferred, TRUE);
}

void SettleTransfers(HANDLE handle) {
    if (handle == nullptr) return;  // no file, and the event of no transfer
    // Taken out under the lock, waited for outside it: a wait can take as
    // long as the driver needs to give the transfer back.
    PendingTransfer settling[8];
    for (;;) {
        std::size_t count = 0;
        {
            ExclusiveHold hold;
            for (auto it = pending.begin(); it != pending.end() && count < std::size(settling);) {
                if (it->file == handle || it->event == handle) {
                    settling[count++] = *it;
                    it = pending.erase(it);
                } else {
                    ++it;
                }
            }
        }
        if (count == 0) return;
        for (std::size_t i = 0; i < count; ++i) CancelAndWait(settling[i].file, settling[i].record);
    }
}

}  // namespace fpcard::detail
