#include "Files.h"

#include "ToolError.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

namespace fpcard::tool {
namespace {

std::string TemporaryNameFor(const std::string& path, unsigned attempt) {
    static std::mt19937 generator{std::random_device{}()};
    return path + ".tmp-" + std::to_string(generator() % 1000000u) + "-" + std::to_string(attempt);
}

}  // namespace

std::vector<std::uint8_t> ReadWholeFile(const std::string& path, const std::string& what) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) Fail("cannot read " + what + " " + path + ": " + std::strerror(errno));
    std::vector<std::uint8_t> content;
    std::uint8_t chunk[65536];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) content.insert(content.end(), chunk, chunk + got);
    const bool failed = std::ferror(file) != 0;
    const int error = errno;
    std::fclose(file);
    if (failed) Fail("cannot read " + what + " " + path + ": " + std::strerror(error));
    return content;
}

bool FileExists(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

AtomicOutput::AtomicOutput(std::string path) : path_(std::move(path)) {
    // "x": never take over a file that is there already.
    for (unsigned attempt = 0; attempt < 100 && !stream_; ++attempt) {
        temporary_ = TemporaryNameFor(path_, attempt);
        stream_ = std::fopen(temporary_.c_str(), "wbx");
        if (!stream_ && errno != EEXIST) break;
    }
    if (!stream_) Fail("cannot write " + path_ + ": " + std::strerror(errno));
}

AtomicOutput::~AtomicOutput() {
    if (committed_) return;
    if (stream_) std::fclose(stream_);
    std::remove(temporary_.c_str());
}

void AtomicOutput::Write(const void* data, std::size_t size) {
    if (size > 0 && std::fwrite(data, 1, size, stream_) != size) FailWriting(errno);
}

void AtomicOutput::FailWriting(int error) { Fail("cannot write " + path_ + ": " + std::strerror(error)); }

void AtomicOutput::Commit() {
    if (std::fflush(stream_) != 0 || std::ferror(stream_)) FailWriting(errno);
    std::FILE* stream = stream_;
    stream_ = nullptr;
    if (std::fclose(stream) != 0) FailWriting(errno);
    std::error_code error;
    std::filesystem::rename(temporary_, path_, error);
    if (error) Fail("cannot write " + path_ + ": " + error.message());
    committed_ = true;
}

void WriteFileAtomically(const std::string& path, const std::uint8_t* data, std::size_t size) {
    AtomicOutput output(path);
    output.Write(data, size);
    output.Commit();
}

}  // namespace fpcard::tool
