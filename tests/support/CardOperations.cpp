/*
 * Builds the table of card operations that tests loop over, each entry holding a lambda that makes
 * one CUSB call with fixed arguments. The prepare helpers act on the emulated reader directly, not
 * through the library, so a test can start an operation in the middle of the card's activation
 * sequence. FieldOn, CardReady, CardActive and BlockTransportOpen each run the one before, which
 * keeps the order field, request, select, RATS. ValueBlock stands apart and only fills memory. The
 * lambdas share the argument arrays of this file.
 */
#include "support/CardOperations.h"

#include "support/CardReader.h"

namespace fpcard::testing {
namespace {

// Shared source for the block, sector and field writes. The first 16 bytes are 1 to 16 and the
// rest zero, so the first block written differs from those after it.
unsigned char kData[48 * 2] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
// The number 5, low byte first. PreValue stores it; IncrementValue and DecrementValue use it as
// the amount.
unsigned char kValue[4] = {5, 0, 0, 0};
unsigned char kAccess[4] = {0xFF, 0x07, 0x80, 0x69};
// BlockFormat is given a length of 5, so the last two bytes of the array lie outside the data it
// is told about.
unsigned char kInf[7] = {0x00, 0x84, 0x00, 0x00, 0x08};

using Reader = emulator::ReaderModel;

// Enough for ReqA and WupA, which are themselves the request that CardReady would otherwise have
// made.
void FieldOn(Reader& reader) { reader.SwitchField(true); }
// The field has to be on before the request. The results of these steps are dropped, so a step
// that fails here shows up only when the operation under test runs.
void CardReady(Reader& reader) {
    FieldOn(reader);
    reader.Card()->Request(false);
}
void CardActive(Reader& reader) {
    CardReady(reader);
    reader.Card()->Select();
}
// The starting state for PpsRequest, BlockFormat and Deselect, which follow an answered RATS. The
// parameter 0x50 carries 5 in its high half and 0 in its low half, the same pair that the Rats
// entry passes as separate arguments.
void BlockTransportOpen(Reader& reader) {
    CardActive(reader);
    reader.Card()->Rats(0x50);
}
// Sector 1 block 2 (block 6) holds the value 100.
void ValueBlock(Reader& reader) {
    auto& memory = reader.Card()->Memory();
    // A value block holds the number three times, low byte first, with the middle copy inverted:
    // 100 is 0x64 and its inverse 0x9B. The last four bytes alternate the address 6 with its
    // inverse 0xF9. A changed value or address must be changed in every copy, or the block no
    // longer counts as a value block.
    const unsigned char block[16] = {100, 0, 0, 0, 0x9B, 0xFF, 0xFF, 0xFF, 100, 0, 0, 0, 6, 0xF9, 6, 0xF9};
    // Block 6 begins at byte 96 of the card memory. Writing there directly needs no key and adds
    // no reader traffic.
    std::copy(std::begin(block), std::end(block), memory.begin() + 16 * 6);
}

using F = CardFamily;
// Data size for the entries that take a reader reply of no fixed length here; the field reads and
// B_ReadSerial state their own sizes.
constexpr std::size_t kReply = READER_MAX_DATA;

}  // namespace

const std::vector<CardOperation>& AllCardOperations() {
    // Built once, on the first call, and kept until the program ends, so references to entries
    // stay valid. Entries rely on member order: one that sets ignoresStatus must also spell out a
    // nullptr prepare, while one that needs neither stops after the lambda.
    static const std::vector<CardOperation> operations = {
        {"RfPowerOn", F::FieldSwitch, 2, 0, [](CUSB& d, unsigned char*, unsigned short*) { return d.RfPowerOn(0); },
         nullptr, true},
        {"RfPowerOff", F::FieldSwitch, 2, 0, [](CUSB& d, unsigned char*, unsigned short*) { return d.RfPowerOff(0); },
         nullptr, true},
        {"ReadSerial", F::Identification, 2, kReply,
         [](CUSB& d, unsigned char* data, unsigned short* n) { return d.ReadSerial(data, n, 0); }},
        {"ReadSerialFirstGeneration", F::Identification, 1, kReply,
         [](CUSB& d, unsigned char* data, unsigned short* n) { return d.ReadSerial(data, n, 0); }},
        {"ReadVersion", F::Identification, 2, kReply,
         [](CUSB& d, unsigned char* data, unsigned short* n) { return d.ReadVersion(data, n, 0); }},
        {"ReadVersionFirstGeneration", F::Identification, 1, kReply,
         [](CUSB& d, unsigned char* data, unsigned short* n) { return d.ReadVersion(data, n, 0); }},
        {"MIC_ReadSerial", F::Identification, 2, 0,
         [](CUSB& d, unsigned char* data, unsigned short* n) { return d.MIC_ReadSerial(data, n, 0); }, nullptr, true},
        {"ReadBlock", F::CardCommand, 2, kReply,
         [](CUSB& d, unsigned char* data, unsigned short* n) {
             return d.ReadBlock(kKeyA, 1, 0, kTransportKey, data, n, 0);
         }},
        {"WriteBlock", F::CardCommand, 2, 0,
         [](CUSB& d, unsigned char*, unsigned short*) { return d.WriteBlock(kKeyA, 1, 0, kTransportKey, kData, 0); }},
        {"ReadSector", F::CardCommand, 2, kReply,
         [](CUSB& d, unsigned char* data, unsigned short* n) {
             return d.ReadSector(kKeyA, 1, kTransportKey, data, n, 0);
         }},
        {"WriteSector", F::CardCommand, 2, 0,
         [](CUSB& d, unsigned char*, unsigned short*) { return d.WriteSector(kKeyA, 1, kTransportKey, kData, 0); }},
        {"ReadSectorFieldContent", F::CardCommand, 2, 48,
         [](CUSB& d, unsigned char* data, unsigned short* n) {
             // Covers sector 2 up to and including sector 2, one sector of three 16-byte data
             // blocks, hence the data size of 48.
             return d.ReadSectorFieldContent(kKeyA, 2, 2, kTransportKey, data, n, 0);
         }},
        {"WriteSectorFieldContent", F::CardCommand, 2, 0,
         [](CUSB& d, unsigned char*, unsigned short*) {
             // Sectors 1 to 2 take 2 * 48 = 96 bytes, exactly the length of kData; a wider range
             // needs a longer array.
             return d.WriteSectorFieldContent(kKeyA, 1, 2, kTransportKey, kData, 0);
         }},
        {"WriteSectorTrailer", F::CardCommand, 2, 0,
         [](CUSB& d, unsigned char*, unsigned short*) {
             // Both new keys are again the transport key, so the write leaves sector 1 reachable
             // with the key the other entries use.
             return d.WriteSectorTrailer(kKeyA, 1, kTransportKey, kAccess, kTransportKey, kTransportKey, 0);
         }},
        {"PreValue", F::CardCommand, 2, 0,
         [](CUSB& d, unsigned char*, unsigned short*) { return d.PreValue(kKeyA, 1, 1, kTransportKey, kValue, 0); }},
        {"ReadValue", F::CardCommand, 2, kReply,
         [](CUSB& d, unsigned char* data, unsigned short* n) {
             // Sector 1, block 2 is card block 4 * 1 + 2 = 6, the one ValueBlock fills. The three
             // value operations on it must keep these numbers in step with that helper.
             return d.ReadValue(kKeyA, 1, 2, kTransportKey, data, n, 0);
         },
         ValueBlock},
        {"IncrementValue", F::CardCommand, 2, 0,
         [](CUSB& d, unsigned char*, unsigned short*) {
             return d.IncrementValue(kKeyA, 1, 2, kTransportKey, kValue, 0);
         },
         ValueBlock},
        {"DecrementValue", F::CardCommand, 2, 0,
         [](CUSB& d, unsigned char*, unsigned short*) {
             // The stored 100 exceeds the amount of 5, so the subtraction stays above zero.
             return d.DecrementValue(kKeyA, 1, 2, kTransportKey, kValue, 0);
         },
         ValueBlock},
        {"ReqA", F::CardCommand, 2, kReply,
         [](CUSB& d, unsigned char* data, unsigned short* n) { return d.ReqA(data, n, 0); }, FieldOn},
        {"WupA", F::CardCommand, 2, kReply,
         [](CUSB& d, unsigned char* data, unsigned short* n) { return d.WupA(data, n, 0); }, FieldOn},
        {"Select", F::CardCommand, 2, kReply,
         [](CUSB& d, unsigned char* data, unsigned short* n) { return d.Select(data, n, 0); }, CardReady},
        {"HaltA", F::CardCommand, 2, 0, [](CUSB& d, unsigned char*, unsigned short*) { return d.HaltA(0); }, nullptr,
         true},
        {"TypeA_ActiveState", F::CardCommand, 2, kReply,
         [](CUSB& d, unsigned char* data, unsigned short* n) { return d.TypeA_ActiveState(data, n, 0); }},
        {"Rats", F::CardCommand, 2, kReply,
         [](CUSB& d, unsigned char* data, unsigned short* n) { return d.Rats(5, 0, data, n, 0); }, CardActive},
        {"PpsRequest", F::CardCommand, 2, kReply,
         [](CUSB& d, unsigned char* data, unsigned short* n) { return d.PpsRequest(0, 1, 0x05, data, n, 0); },
         BlockTransportOpen},
        {"BlockFormat", F::CardCommand, 2, kReply,
         [](CUSB& d, unsigned char* data, unsigned short* n) { return d.BlockFormat(0x02, 0, kInf, 5, data, n, 0); },
         BlockTransportOpen},
        {"Deselect", F::CardCommand, 2, kReply,
         [](CUSB& d, unsigned char* data, unsigned short* n) { return d.Deselect(0, data, n, 0); },
         BlockTransportOpen},
        {"B_ReadSerial", F::FirstGeneration, 1, 4,
         [](CUSB& d, unsigned char* data, unsigned short* n) { return d.B_ReadSerial(data, n); }},
        {"B_WriteSectorContent", F::FirstGeneration, 1, 0,
         [](CUSB& d, unsigned char*, unsigned short*) { return d.B_WriteSectorContent(kKeyA, 1, kTransportKey, kData); }},
        {"B_WriteSectorFieldContent", F::FirstGeneration, 1, 0,
         [](CUSB& d, unsigned char*, unsigned short*) {
             return d.B_WriteSectorFieldContent(kKeyA, 1, 2, kTransportKey, kData);
         }},
        {"B_ReadSectorFieldContent", F::FirstGeneration, 1, 96,
         [](CUSB& d, unsigned char* data, unsigned short* n) {
             // The same two-sector range as the write above, so the data size is 96, not the 48 of
             // the one-sector read.
             return d.B_ReadSectorFieldContent(kKeyA, 1, 2, kTransportKey, data, n);
         }},
        {"B_WriteSectorKeyContent", F::FirstGeneration, 1, 0,
         [](CUSB& d, unsigned char*, unsigned short*) {
             return d.B_WriteSectorKeyContent(1, kTransportKey, kTransportKey);
         }},
        {"B_ReadSerialTestMICStart", F::FirstGeneration, 1, 0,
         [](CUSB& d, unsigned char*, unsigned short*) { return d.B_ReadSerialTestMICStart(); }, nullptr, true},
        {"B_ReadSerialTestMICEnd", F::FirstGeneration, 1, 0,
         [](CUSB& d, unsigned char*, unsigned short*) { return d.B_ReadSerialTestMICEnd(); }, nullptr, true},
    };
    return operations;
}

}  // namespace fpcard::testing
