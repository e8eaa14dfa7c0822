// Reader replies of every card-operation family. The input picks the
// operation (every one of the table the tests share, the two transports,
// and the range reads with a range of its own and exactly the buffer that
// range implies), the module (reader links overlapped and blocking, both
// protocol levels), the raw answer blocks the reader sends, and the
// platform calls that fail.

#include "FuzzSupport.h"

#include "support/CardOperations.h"

#include <fpcard/emulator/Reader.h>

#include <vector>

using namespace fpcard;

namespace {

constexpr std::uint8_t kReaderTypes[] = {18, 8, 9, 12, 19, 24, 25, 30, 31};

// The length a data-returning operation reports against its buffer.
void CheckLength(unsigned char result, unsigned short length, std::size_t room, bool ignoresStatus) {
    if (result == 1) FUZZ_CHECK(length <= room);
    if (result == 0 && !ignoresStatus) FUZZ_CHECK(length == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const auto& operations = testing::AllCardOperations();
    enum Extra : std::size_t { kFirstGenerationRange, kSecondGenerationRange, kRFFunction, kBRFFunction, kExtras };
    const std::size_t pick = input.ConsumeIntegralInRange<std::size_t>(0, operations.size() + kExtras - 1);

    emulator::Emulator emu;
    emulator::ModuleConfig config;
    config.type = kReaderTypes[input.ConsumeIntegralInRange<std::size_t>(0, sizeof kReaderTypes - 1)];
    config.protocolLevel = input.ConsumeIntegralInRange<std::uint8_t>(0, 3);
    config.card = static_cast<emulator::CardKind>(input.ConsumeIntegralInRange<int>(0, 2));
    emulator::ReaderModel& reader = emu.AddModule(config).Reader();
    CUSB device(config.type);
    if (input.ConsumeBool()) {
        unsigned char identification[4];
        device.Init(0, identification);
    }
    const bool prepare = input.ConsumeBool();
    if (prepare && pick < operations.size() && operations[pick].prepare && reader.Card() != nullptr)
        operations[pick].prepare(reader);

    const int answers = input.ConsumeIntegralInRange<int>(0, 4);
    for (int i = 0; i < answers; ++i)
        reader.QueueRawAnswer(input.ConsumeBytes<std::uint8_t>(input.ConsumeIntegralInRange<std::size_t>(0, 512)));
    if (input.ConsumeBool()) reader.SetSilent(true);
    emu.ResetLog();
    fuzz::ArmFaults(input, emu);

    unsigned short length = 0xBEEF;
    if (pick < operations.size()) {
        const testing::CardOperation& op = operations[pick];
        auto buffer = fuzz::ExactBuffer(op.dataSize);
        const unsigned char result = op.run(device, buffer.get(), &length);
        FUZZ_CHECK(fuzz::StatusInRange(result));
        if (op.dataSize > 0 && result <= 1) CheckLength(result, length, op.dataSize, op.ignoresStatus);
    } else if (pick - operations.size() <= kSecondGenerationRange) {
        const auto first = input.ConsumeIntegral<std::uint8_t>();
        const auto last = input.ConsumeIntegral<std::uint8_t>();
        const std::size_t room = last >= first ? (last - first + 1u) * 48u : 0;
        auto buffer = fuzz::ExactBuffer(room);
        unsigned char key[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
        const unsigned char result =
            pick - operations.size() == kFirstGenerationRange
                ? device.B_ReadSectorFieldContent(emulator::kKeyTypeA, first, last, key, buffer.get(), &length)
                : device.ReadSectorFieldContent(emulator::kKeyTypeA, first, last, key, buffer.get(), &length, 0);
        FUZZ_CHECK(fuzz::StatusInRange(result));
        if (result == 1) FUZZ_CHECK(length <= room);
    } else {
        auto frame = fuzz::ExactBuffer(READER_BLOCK_SIZE, 0);
        const std::vector<std::uint8_t> bytes =
            input.ConsumeBytes<std::uint8_t>(input.ConsumeIntegralInRange<std::size_t>(0, READER_BLOCK_SIZE));
        std::copy(bytes.begin(), bytes.end(), frame.get());
        auto reply = fuzz::ExactBuffer(READER_BLOCK_SIZE);
        const auto frameLength = input.ConsumeIntegral<unsigned short>();
        if (pick - operations.size() == kRFFunction) {
            const bool received = device.RFFunction(frame.get(), frameLength, reply.get(), &length, 0);
            FUZZ_CHECK(received ? length >= 5 && length <= 260 : length == 0);
        } else {
            // A count beyond the block is reported as it came, with nothing copied.
            const bool received = device.B_RFFunction(frame.get(), frameLength, reply.get(), &length, 0);
            FUZZ_CHECK(received ? length <= READER_BLOCK_SIZE - 2 : length == 0 || length > READER_BLOCK_SIZE - 2);
        }
    }
    fuzz::CheckLeftNothingOpen(device, emu);
    return 0;
}
