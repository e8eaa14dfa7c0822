#pragma once

// The emulated modules as a USB transport: each module model is a device
// with one vendor-specific interface (its bulk IN endpoint and bulk OUT
// 0x02); control transfers, bulk transfers and asynchronous reads go to the
// model. Nothing waits for real: a wait that nothing ends advances the
// simulated clock by its time-out. Foreign devices enumerate with their
// hardware IDs and open as nothing.
//
// One lock guards the devices, the models behind them, the pending
// transfers and the clock; completions run under it.

#include <fpcard/backend/UsbTransport.h>
#include <fpcard/emulator/Emulator.h>
#include <fpcard/emulator/ModuleModel.h>

#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace fpcard::emulator {

class EmulatedSession;

class EmulatedTransport final : public platform::UsbTransport {
public:
    struct Device {
        std::shared_ptr<ModuleModel> module;  // null for a foreign device
        std::vector<std::string> hardwareIds;
        std::uint64_t identity = 0;
        std::string location;
        bool attached = true;
    };

    EmulatedTransport();
    ~EmulatedTransport() override;

    // Plugs in a device behind those plugged in before; gives its identity.
    std::uint64_t AddModule(const ModuleConfig& config, ModuleModel** module);
    std::uint64_t AddForeignDevice(const std::vector<std::string>& hardwareIds);
    void UnplugAll();
    // The identities of the attached devices, in enumeration order.
    std::vector<std::uint64_t> Identities() const;
    ModuleModel* Module(std::size_t index) const;
    std::size_t ModuleCount() const;

    void SetCompletion(Completion completion);
    std::uint64_t ElapsedMs() const;
    std::size_t PendingTransfers() const;
    // The devices opened by the USB driver and not yet closed.
    std::size_t OpenSessions() const;
    // Forgets the pending transfers without completing them (their
    // records and buffers may be gone).
    void DropPendingTransfers();
    // The next asynchronous read submitted never completes with data: only
    // a cancel, a close or an unplug ends it.
    void HoldNextSubmission(bool hold);

    platform::UsbError Enumerate(std::vector<platform::UsbDeviceInfo>* devices) override;
    platform::UsbError Open(const platform::UsbDeviceInfo& device, std::uint8_t interfaceNumber,
                            std::unique_ptr<platform::UsbSession>* session) override;
    platform::UsbError HandleEvents(std::uint32_t timeoutMs, const std::atomic<bool>& done) override;
    void Pause(std::uint32_t milliseconds) override;

private:
    friend class EmulatedSession;
    struct Transfer {
        const EmulatedSession* session = nullptr;
        std::uint8_t endpoint = 0;
        std::uint8_t* data = nullptr;
        std::size_t size = 0;
        platform::UsbCompletion completion;
        bool held = false;
    };

    platform::UsbDeviceInfo InfoOf(const std::shared_ptr<Device>& device) const;
    // Completes (under the lock) the pending transfers of `session` on
    // `endpoint` (0: every endpoint) with that status.
    void CancelLocked(const EmulatedSession* session, std::uint8_t endpoint);

    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<Device>> devices_;
    std::list<Transfer> pending_;
    std::size_t openSessions_ = 0;
    std::uint64_t nextIdentity_ = 1;
    std::uint64_t clockMs_ = 0;
    Completion completion_ = Completion::Deferred;
    bool holdNext_ = false;
};

}  // namespace fpcard::emulator
