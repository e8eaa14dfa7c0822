// Placeholders while the application layer is written: every operation
// reports that it is not there yet.

#include <fpcard/CUSB.h>
#include <fpcard/Card.h>
#include <fpcard/Module.h>

namespace fpcard {
namespace {
// Supplies bodies for the application layer's functions, so code written against those headers
// links and gets a defined answer at once. Operations that can fail return the one error built by
// Pending(), which converts to a Status as well as to a Result of whatever type the caller
// expects. Functions with no way to report failure return an empty or fixed value instead. The
// only state handled is ownership: a Module holds the CUSB it was built from, and a Reader refers
// to a Module.
Error Pending() { return Error{Reason::NotSupported, "not implemented yet"}; }
}  // namespace

const char* ReasonName(Reason) { return "pending"; }
std::string Describe(const ModelInfo&) { return {}; }
// No number matches a model, so callers always take their unknown-model path.
std::optional<ModelInfo> FindModel(int) { return std::nullopt; }
std::vector<ModelInfo> AllModels() { return {}; }
ReaderGates GatesFor(int, int) { return {}; }
Result<std::vector<AttachedModule>> ListModules() { return Pending(); }

Result<Module> Module::Open() { return Pending(); }
Result<Module> Module::Open(int) { return Pending(); }
Result<Module> Module::Open(const AttachedModule&) { return Pending(); }
Module::Module() = default;
// Destroying the owned CUSB needs its complete type, which CUSB.h provides here.
Module::~Module() = default;
Module::Module(Module&&) noexcept = default;
Module& Module::operator=(Module&&) noexcept = default;
// Takes over ownership; the caller's pointer is null afterwards.
Module::Module(std::unique_ptr<CUSB> device) : device_(std::move(device)) {}
std::string Module::Path() const { return {}; }
Status Module::SetLed(bool) { return Pending(); }
Status Module::SetLiveDetect(bool) { return Pending(); }
Result<std::uint8_t> Module::UsbSpeed() { return Pending(); }
Result<Image> Module::Capture(ImageSize, const CaptureOptions&) { return Pending(); }
Result<std::vector<std::uint8_t>> Module::ReadMemory(std::uint16_t, std::size_t, bool) { return Pending(); }
Status Module::WriteMemory(std::uint16_t, const std::vector<std::uint8_t>&, bool) { return Pending(); }
Status Module::Download(const std::vector<std::uint8_t>&) { return Pending(); }
// Returns at once, so no caller may count on time having passed.
void Module::Pause(unsigned) {}
// Dereferences without a check: a Module whose device has been moved away must not be asked for
// it.
CUSB& Module::Device() { return *device_; }
Status Module::Start() { return Pending(); }

const char* CardKindName(CardKind) { return ""; }
// Every block counts as inconsistent, whatever its bits.
bool AccessBitsConsistent(const Block&) { return false; }

IsoDepSession::~IsoDepSession() = default;
IsoDepSession::IsoDepSession(IsoDepSession&&) noexcept = default;
IsoDepSession& IsoDepSession::operator=(IsoDepSession&&) noexcept = default;
Result<std::vector<std::uint8_t>> IsoDepSession::Transceive(const std::vector<std::uint8_t>&) { return Pending(); }
Status IsoDepSession::Close() { return Pending(); }
Result<std::vector<std::uint8_t>> IsoDepSession::Exchange(std::uint8_t, const std::uint8_t*, std::size_t) {
    return Pending();
}

// Module declares move operations and so cannot be copied: module_ refers to the caller's object,
// which must outlive the reader.
Reader::Reader(Module& module) : module_(module) {}
Status Reader::SetField(bool) { return Pending(); }
Result<std::string> Reader::Version() { return Pending(); }
Result<std::vector<std::uint8_t>> Reader::Serial() { return Pending(); }
Result<CardInfo> Reader::Detect() { return Pending(); }
Result<bool> Reader::CardPresent() { return Pending(); }
Result<Block> Reader::ReadBlock(unsigned, const KeySet&) { return Pending(); }
Status Reader::WriteBlock(unsigned, const Block&, const KeySet&) { return Pending(); }
Result<std::vector<Block>> Reader::ReadSector(unsigned, const KeySet&) { return Pending(); }
Status Reader::WriteTrailer(unsigned, const Block&, const KeySet&, bool) { return Pending(); }
Result<std::int32_t> Reader::ReadValue(unsigned, const KeySet&) { return Pending(); }
Status Reader::InitValue(unsigned, std::int32_t, const KeySet&) { return Pending(); }
Status Reader::Increment(unsigned, std::int32_t, const KeySet&) { return Pending(); }
Status Reader::Decrement(unsigned, std::int32_t, const KeySet&) { return Pending(); }
Result<CardDump> Reader::Dump(const KeySet&, const DumpOptions&) { return Pending(); }
Status Reader::Restore(const std::vector<std::uint8_t>&, const KeySet&, const RestoreOptions&) { return Pending(); }
Result<IsoDepSession> Reader::OpenIsoDep() { return Pending(); }

}  // namespace fpcard
