// The Win32 backend's file I/O on real handles: the two ends of a named
// pipe stand in for a module's pipe files. The client end is opened
// through the seam, as the library opens the driver's files.

#if defined(_WIN32)

#include "platform/Resources.h"
#include "platform/win32/Win32Types.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <functional>
#include <string>

namespace {

namespace platform = fpcard::platform;

constexpr std::uint32_t kBlock = 512;
constexpr std::uintptr_t kStatusCancelled = 0xC0000120;

// Server end made here, client end opened through the seam.
class NamedPipe {
public:
    explicit NamedPipe(bool overlapped) {
        static std::atomic<int> counter{0};
        const std::string name = "\\\\.\\pipe\\fpcard-test-" + std::to_string(GetCurrentProcessId()) + "-" +
                                 std::to_string(counter++);
        server_ = CreateNamedPipeA(name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
                                   PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1, 65536, 65536, 0, nullptr);
        client_ = platform::Open(name.c_str(), platform::kGenericRead | platform::kGenericWrite, 0,
                                 platform::kOpenExisting, overlapped ? platform::kFlagOverlapped : 0);
    }
    ~NamedPipe() {
        if (platform::IsOpen(client_)) platform::Close(client_);
        if (server_ != INVALID_HANDLE_VALUE) CloseHandle(server_);
    }
    NamedPipe(const NamedPipe&) = delete;
    NamedPipe& operator=(const NamedPipe&) = delete;

    bool Ready() const { return server_ != INVALID_HANDLE_VALUE && platform::IsOpen(client_); }
    platform::Handle Client() const { return client_; }
    // Closes the client end; the destructor then leaves it alone.
    bool CloseClient() {
        const bool closed = platform::Close(client_);
        client_ = nullptr;
        return closed;
    }

    // Writes from the server end, as a module's data arriving.
    bool Send(const void* data, std::uint32_t size) {
        OVERLAPPED record{};
        DWORD count = 0;
        return Moved(WriteFile(server_, data, size, &count, &record), record, count, size);
    }
    bool Receive(void* data, std::uint32_t size) {
        OVERLAPPED record{};
        DWORD count = 0;
        return Moved(ReadFile(server_, data, size, &count, &record), record, count, size);
    }

private:
    // Waits for a server-end transfer and checks that all of it moved.
    bool Moved(BOOL done, OVERLAPPED& record, DWORD& count, std::uint32_t size) const {
        if (!done && (GetLastError() != ERROR_IO_PENDING || !GetOverlappedResult(server_, &record, &count, TRUE)))
            return false;
        return count == size;
    }

    HANDLE server_ = INVALID_HANDLE_VALUE;
    platform::Handle client_ = nullptr;
};

std::array<unsigned char, kBlock> Pattern(unsigned seed) {
    std::array<unsigned char, kBlock> bytes{};
    for (std::uint32_t i = 0; i < kBlock; ++i) bytes[i] = static_cast<unsigned char>(i * 7 + seed);
    return bytes;
}

bool Finished(const platform::AsyncRecord& record) { return record.internal != STATUS_PENDING; }

TEST(Win32FileIo, BlockingWriteAndReadMoveTheBytes) {
    NamedPipe pipe(false);
    ASSERT_TRUE(pipe.Ready());

    const auto frame = Pattern(1);
    std::uint32_t count = 0;
    ASSERT_TRUE(platform::Write(pipe.Client(), frame.data(), kBlock, &count, nullptr));
    EXPECT_EQ(count, kBlock);
    std::array<unsigned char, kBlock> arrived{};
    ASSERT_TRUE(pipe.Receive(arrived.data(), kBlock));
    EXPECT_EQ(arrived, frame);

    const auto reply = Pattern(2);
    ASSERT_TRUE(pipe.Send(reply.data(), kBlock));
    std::array<unsigned char, kBlock> read{};
    count = 0;
    ASSERT_TRUE(platform::Read(pipe.Client(), read.data(), kBlock, &count, nullptr));
    EXPECT_EQ(count, kBlock);
    EXPECT_EQ(read, reply);
}

TEST(Win32FileIo, OverlappedReadThatNeverCompletesIsBoundedByTheWaitAndCancelled) {
    NamedPipe pipe(true);
    ASSERT_TRUE(pipe.Ready());
    platform::ScopedEvent event;
    ASSERT_NE(event.Get(), nullptr);

    std::array<unsigned char, kBlock> buffer{};
    platform::AsyncRecord record{};
    record.event = event.Get();
    std::uint32_t count = 0;
    ASSERT_FALSE(platform::Read(pipe.Client(), buffer.data(), kBlock, &count, &record));
    ASSERT_EQ(platform::LastError(), platform::kErrorIoPending);

    // Nothing is written: the wait ends by its time-out (zero here, so the
    // test takes no time), and the read is cancelled.
    EXPECT_EQ(platform::Wait(event.Get(), 0), platform::kWaitTimeout);
    EXPECT_TRUE(platform::Cancel(pipe.Client()));
    // The system is done with the record and the buffer when Cancel returns.
    EXPECT_TRUE(Finished(record));
    EXPECT_EQ(record.internal, kStatusCancelled);

    // The cancelled read took nothing: data sent afterwards goes to the
    // next read, and the first buffer stays as it was.
    const auto reply = Pattern(3);
    ASSERT_TRUE(pipe.Send(reply.data(), kBlock));
    std::array<unsigned char, kBlock> next{};
    platform::AsyncRecord again{};
    again.event = event.Get();
    if (!platform::Read(pipe.Client(), next.data(), kBlock, &count, &again)) {
        ASSERT_EQ(platform::LastError(), platform::kErrorIoPending);
        ASSERT_EQ(platform::Wait(event.Get(), 10000), platform::kWaitObject0);
    }
    EXPECT_TRUE(Finished(again));
    EXPECT_EQ(again.internalHigh, kBlock);
    EXPECT_EQ(next, reply);
    EXPECT_EQ(buffer, (std::array<unsigned char, kBlock>{}));
}

// However the library lets go of a read left pending (cancel, closing the
// file, closing the event), the read has ended when the call returns.
TEST(Win32FileIo, ReadLeftPendingHasEndedWhenItsFileOrEventIsLetGo) {
    struct Case {
        const char* name;
        std::function<bool(NamedPipe&, platform::ScopedEvent&)> letGo;
    };
    const Case cases[] = {
        {"cancel", [](NamedPipe& pipe, platform::ScopedEvent&) { return platform::Cancel(pipe.Client()); }},
        {"close the file", [](NamedPipe& pipe, platform::ScopedEvent&) { return pipe.CloseClient(); }},
        {"close the event",
         [](NamedPipe&, platform::ScopedEvent& event) {
             event.Reset();
             return true;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NamedPipe pipe(true);
        ASSERT_TRUE(pipe.Ready());
        platform::ScopedEvent event;
        std::array<unsigned char, kBlock> buffer{};
        platform::AsyncRecord record{};
        record.event = event.Get();
        ASSERT_FALSE(platform::Read(pipe.Client(), buffer.data(), kBlock, nullptr, &record));
        ASSERT_EQ(platform::LastError(), platform::kErrorIoPending);

        EXPECT_TRUE(c.letGo(pipe, event));
        EXPECT_TRUE(Finished(record));
    }
}

TEST(Win32FileIo, RequestsToHandlesThatAreNoDriverFail) {
    NamedPipe pipe(false);
    ASSERT_TRUE(pipe.Ready());
    std::array<unsigned char, 12> block{0xC0, 0xC2};
    std::uint32_t count = 0;
    EXPECT_FALSE(platform::Control(pipe.Client(), 0x22000C, block.data(), 12, block.data(), 12, &count));

    EXPECT_FALSE(platform::Read(platform::InvalidHandle(), block.data(), 12, &count, nullptr));
    EXPECT_EQ(platform::LastError(), platform::kErrorInvalidHandle);
    EXPECT_FALSE(platform::Close(nullptr));
}

}  // namespace

#endif
