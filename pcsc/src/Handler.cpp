// The IFD handler entry points (version 3.0) pcscd calls: one slot per
// reader, each reader one module, found by its logical unit number. No
// exception leaves these functions; only they are exported.

extern "C" {
#include <ifdhandler.h>
#include <reader.h>
}

#include "pcsc/src/Log.h"
#include "pcsc/src/Slot.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>

// The daemon finds the entry points by their plain C names in the loaded library, so each needs C
// linkage and default visibility even when the rest is built hidden.
#define FPCARD_PCSC_EXPORT extern "C" __attribute__((visibility("default")))

namespace fpcard::pcsc {
namespace {

// How many readers one loaded driver serves at once.
constexpr unsigned char kMostReaders = 16;

// The mutex guards the map alone, and a slot's state has its own mutex. Calls to different readers
// therefore meet here only for the moment of a lookup.
struct Slots {
    std::mutex mutex;
    std::map<DWORD, std::shared_ptr<Slot>> byLun;
};

Slots& TheSlots() {
    static Slots* slots = new Slots;  // outlives every static destructor pcscd may run
    return *slots;
}

// The upper 16 bits of a logical unit number tell the reader, the lower 16 the slot within it.
// 0x00020000 gives 2, and so would 0x00020001, since the slot part is dropped.
DWORD ReaderOf(DWORD lun) { return lun >> 16; }

// Hands out a shared owner, so a slot that is closed right after the lookup lives on until the
// caller is done with it.
std::shared_ptr<Slot> Find(DWORD lun) {
    Slots& slots = TheSlots();
    std::lock_guard<std::mutex> lock(slots.mutex);
    auto found = slots.byLun.find(ReaderOf(lun));
    return found == slots.byLun.end() ? nullptr : found->second;
}

// Runs `body` with the slot of `lun` locked; IFD_NO_SUCH_DEVICE when the
// reader is not open, IFD_COMMUNICATION_ERROR when anything throws.
template <typename Body>
RESPONSECODE WithSlot(DWORD lun, Body body) {
    try {
        std::shared_ptr<Slot> slot = Find(lun);
        if (!slot) return IFD_NO_SUCH_DEVICE;
        // Declared after `slot`, so it unlocks first: were this the last owner, the mutex would
        // otherwise be destroyed while still locked.
        std::lock_guard<std::mutex> lock(slot->Mutex());
        return body(*slot);
    } catch (...) {
        return IFD_COMMUNICATION_ERROR;
    }
}

RESPONSECODE PutByte(PDWORD length, PUCHAR value, unsigned char byte) {
    // On entry `*length` is the room in the caller's buffer, on success the bytes written. When
    // the room is too small both buffer and length stay untouched.
    if (*length < 1) return IFD_ERROR_INSUFFICIENT_BUFFER;
    *length = 1;
    value[0] = byte;
    return IFD_SUCCESS;
}

RESPONSECODE PutBytes(PDWORD length, PUCHAR value, const void* bytes, std::size_t size) {
    if (*length < size) return IFD_ERROR_INSUFFICIENT_BUFFER;
    *length = static_cast<DWORD>(size);
    // An empty vector may have a null data(), which memcpy must not be given even for zero bytes.
    if (size != 0) std::memcpy(value, bytes, size);
    return IFD_SUCCESS;
}

}  // namespace
}  // namespace fpcard::pcsc

using namespace fpcard::pcsc;

FPCARD_PCSC_EXPORT RESPONSECODE IFDHCreateChannelByName(DWORD Lun, LPSTR DeviceName) {
    try {
        const std::string name = DeviceName != nullptr ? DeviceName : "";
        std::string why;
        // Opening talks to the module and can take time, so it runs before the map is locked and
        // calls to other readers go on meanwhile.
        std::unique_ptr<Slot> slot = Slot::Open(name, &why);
        if (!slot) {
            Log(LogLevel::Error, "reader %lu (%s) not opened: %s", static_cast<unsigned long>(ReaderOf(Lun)),
                name.c_str(), why.c_str());
            return IFD_COMMUNICATION_ERROR;
        }
        Slots& slots = TheSlots();
        std::lock_guard<std::mutex> lock(slots.mutex);
        // A reader number already in use keeps its slot. The new one is destroyed on return, after
        // the map's lock is released because it was declared earlier, and its destructor gives
        // back what it had claimed.
        if (slots.byLun.count(ReaderOf(Lun)) != 0) return IFD_COMMUNICATION_ERROR;
        slots.byLun[ReaderOf(Lun)] = std::move(slot);
        Log(LogLevel::Info, "reader %lu opened on %s", static_cast<unsigned long>(ReaderOf(Lun)), name.c_str());
        return IFD_SUCCESS;
    } catch (...) {
        return IFD_COMMUNICATION_ERROR;
    }
}

FPCARD_PCSC_EXPORT RESPONSECODE IFDHCreateChannel(DWORD Lun, DWORD Channel) {
    (void)Channel;
    // A bare channel number says nothing about which module to open, so this older way in only
    // logs what the configuration lacks.
    Log(LogLevel::Error, "reader %lu: a DEVICENAME (usb:VVVV/PPPP or emulator:...) is needed",
        static_cast<unsigned long>(ReaderOf(Lun)));
    return IFD_COMMUNICATION_ERROR;
}

FPCARD_PCSC_EXPORT RESPONSECODE IFDHCloseChannel(DWORD Lun) {
    try {
        std::shared_ptr<Slot> slot;
        {
            Slots& slots = TheSlots();
            std::lock_guard<std::mutex> lock(slots.mutex);
            auto found = slots.byLun.find(ReaderOf(Lun));
            if (found == slots.byLun.end()) return IFD_NO_SUCH_DEVICE;
            // Once out of the map the slot can't be found by new calls. The map's lock ends with
            // this block, so waiting for a running call below doesn't hold up other readers.
            slot = std::move(found->second);
            slots.byLun.erase(found);
        }
        // A call still running on another thread holds the slot: it closes
        // when the last holder lets go.
        { std::lock_guard<std::mutex> lock(slot->Mutex()); }
        slot.reset();
        return IFD_SUCCESS;
    } catch (...) {
        return IFD_COMMUNICATION_ERROR;
    }
}

FPCARD_PCSC_EXPORT RESPONSECODE IFDHGetCapabilities(DWORD Lun, DWORD Tag, PDWORD Length, PUCHAR Value) {
    if (Length == nullptr || Value == nullptr) return IFD_COMMUNICATION_ERROR;
    switch (Tag) {
    // The constant answers need no slot, so they are given even for a reader that isn't open.
    case TAG_IFD_SLOTS_NUMBER: return PutByte(Length, Value, 1);
    case TAG_IFD_SIMULTANEOUS_ACCESS: return PutByte(Length, Value, kMostReaders);
    case TAG_IFD_THREAD_SAFE: return PutByte(Length, Value, 1);       // readers may be called side by side
    case TAG_IFD_SLOT_THREAD_SAFE: return PutByte(Length, Value, 0);  // one slot a reader anyway
    case SCARD_ATTR_VENDOR_NAME: return PutBytes(Length, Value, "fpcard", 6);
    case TAG_IFD_ATR:
    case SCARD_ATTR_ATR_STRING:
        // The ATR is copied under the slot's lock, as a poll on another thread may clear it. With
        // no card powered up it is empty: success with length 0.
        return WithSlot(Lun, [&](Slot& slot) {
            return PutBytes(Length, Value, slot.Atr().data(), slot.Atr().size());
        });
    default: return IFD_ERROR_TAG;
    }
}

FPCARD_PCSC_EXPORT RESPONSECODE IFDHSetCapabilities(DWORD Lun, DWORD Tag, DWORD Length, PUCHAR Value) {
    (void)Lun;
    (void)Tag;
    (void)Length;
    (void)Value;
    return IFD_NOT_SUPPORTED;
}

FPCARD_PCSC_EXPORT RESPONSECODE IFDHSetProtocolParameters(DWORD Lun, DWORD Protocol, UCHAR Flags, UCHAR PTS1,
                                                         UCHAR PTS2, UCHAR PTS3) {
    (void)Flags;
    (void)PTS1;
    (void)PTS2;
    (void)PTS3;
    // The contactless card is presented as a T=1 card.
    return WithSlot(Lun, [&](Slot&) {
        // Nothing is negotiated with the card: the protocol is merely checked, and the flags and
        // PTS bytes are ignored.
        return Protocol == SCARD_PROTOCOL_T1 ? IFD_SUCCESS : IFD_PROTOCOL_NOT_SUPPORTED;
    });
}

FPCARD_PCSC_EXPORT RESPONSECODE IFDHPowerICC(DWORD Lun, DWORD Action, PUCHAR Atr, PDWORD AtrLength) {
    // Cleared first, so that every failure below reports an empty ATR and not the caller's old
    // length.
    if (AtrLength != nullptr) *AtrLength = 0;
    return WithSlot(Lun, [&](Slot& slot) -> RESPONSECODE {
        switch (Action) {
        case IFD_POWER_DOWN: slot.PowerDown(); return IFD_SUCCESS;
        case IFD_POWER_UP:
        // A reset is a full power-up: PowerUp forgets the card, its authentication and any block
        // transport session, then detects the card afresh.
        case IFD_RESET: {
            const auto atr = slot.PowerUp();
            if (!atr) return IFD_ERROR_POWER_ACTION;
            // The incoming length isn't used as a capacity. The buffer is taken to hold
            // MAX_ATR_SIZE bytes, so a longer ATR is refused before the copy.
            if (Atr == nullptr || AtrLength == nullptr || atr->size() > MAX_ATR_SIZE) return IFD_COMMUNICATION_ERROR;
            std::memcpy(Atr, atr->data(), atr->size());
            *AtrLength = static_cast<DWORD>(atr->size());
            return IFD_SUCCESS;
        }
        default: return IFD_NOT_SUPPORTED;
        }
    });
}

FPCARD_PCSC_EXPORT RESPONSECODE IFDHTransmitToICC(DWORD Lun, SCARD_IO_HEADER SendPci, PUCHAR TxBuffer,
                                                 DWORD TxLength, PUCHAR RxBuffer, PDWORD RxLength,
                                                 PSCARD_IO_HEADER RecvPci) {
    (void)SendPci;
    if (RxLength == nullptr) return IFD_COMMUNICATION_ERROR;
    // Read before it is zeroed: the same variable brings in the room in RxBuffer and takes out the
    // answer's length.
    const DWORD capacity = *RxLength;
    *RxLength = 0;
    if (RxBuffer == nullptr || (TxBuffer == nullptr && TxLength != 0) || TxLength > MAX_BUFFER_SIZE_EXTENDED)
        return IFD_COMMUNICATION_ERROR;
    return WithSlot(Lun, [&](Slot& slot) -> RESPONSECODE {
        const Response response = slot.Transmit(TxBuffer, TxLength);
        // Only a missing answer is a communication error. A refusal by the card or the driver
        // comes back as a status word and counts as success here.
        if (response.failed) return IFD_COMMUNICATION_ERROR;
        // The size includes the two status bytes: reading a 16-byte block needs room for 18. With
        // less, nothing is copied and the length stays 0, though the command has already run.
        if (response.bytes.size() > capacity) return IFD_ERROR_INSUFFICIENT_BUFFER;
        std::memcpy(RxBuffer, response.bytes.data(), response.bytes.size());
        *RxLength = static_cast<DWORD>(response.bytes.size());
        if (RecvPci != nullptr) RecvPci->Protocol = SCARD_PROTOCOL_T1;
        return IFD_SUCCESS;
    });
}

FPCARD_PCSC_EXPORT RESPONSECODE IFDHControl(DWORD Lun, DWORD dwControlCode, PUCHAR TxBuffer, DWORD TxLength,
                                           PUCHAR RxBuffer, DWORD RxLength, LPDWORD pdwBytesReturned) {
    (void)Lun;
    (void)TxBuffer;
    (void)TxLength;
    (void)RxBuffer;
    (void)RxLength;
    // Zero bytes returned together with success is how the feature request below reports an empty
    // list.
    if (pdwBytesReturned != nullptr) *pdwBytesReturned = 0;
    // Clients ask every reader for its features (PIN pads and the like):
    // this one has none to list. Nothing else is controlled.
    if (dwControlCode == CM_IOCTL_GET_FEATURE_REQUEST) return IFD_SUCCESS;
    return IFD_ERROR_NOT_SUPPORTED;
}

FPCARD_PCSC_EXPORT RESPONSECODE IFDHICCPresence(DWORD Lun) {
    return WithSlot(Lun, [&](Slot& slot) -> RESPONSECODE {
        // Polling also changes state: when the card is gone or replaced, the slot drops its ATR
        // and authentication, and later APDUs fail until the next power-up.
        switch (slot.Poll()) {
        case Presence::Present: return IFD_ICC_PRESENT;
        case Presence::Absent: return IFD_ICC_NOT_PRESENT;
        // A module that doesn't answer is reported as an error, not as an absent card, since
        // nothing is known about the field.
        case Presence::Unreachable: break;
        }
        return IFD_COMMUNICATION_ERROR;
    });
}
