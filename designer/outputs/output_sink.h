#pragma once

#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace velmarq::designer {

// The output could not be written: a full disk, a closed pipe. `error` is the errno of the write.
class OutputError : public std::runtime_error {
  public:
    explicit OutputError(int error)
        : std::runtime_error("the output could not be written"), error_(error) {}
    int error() const { return error_; }

  private:
    int error_;
};

// A buffered stream of output text onto a C stream: writers append to `text()` and call Commit
// after each row, which hands the text on in large blocks. A write that fails throws
// OutputError, so that a run stops at once instead of designing rows that nobody reads.
class OutputSink {
  public:
    explicit OutputSink(std::FILE* stream) : stream_(stream) { text_.reserve(kBlock * 2); }
    // A sink in memory, which writes nothing: the text stays in `text()` for the caller to take.
    OutputSink() = default;

    std::string& text() { return text_; }
    void Commit() {
        if (stream_ != nullptr && text_.size() >= kBlock) Flush();
    }
    // Writes out what is buffered. Throws OutputError.
    void Finish() {
        if (stream_ == nullptr) return;
        Flush();
        if (std::fflush(stream_) != 0) throw OutputError(errno);
    }

  private:
    static constexpr std::size_t kBlock = 1 << 16;
    void Flush() {
        if (!text_.empty() && std::fwrite(text_.data(), 1, text_.size(), stream_) != text_.size()) {
            const int error = errno;
            text_.clear();
            throw OutputError(error);
        }
        text_.clear();
    }

    std::FILE* stream_ = nullptr;
    std::string text_;
};

}  // namespace velmarq::designer
