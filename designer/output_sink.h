#pragma once

#include <cstdio>
#include <string>

namespace velmarq::designer {

// A buffered stream of output text onto a C stream: writers append to `text()` and call Commit
// after each row, which hands the text on in large blocks. A write that fails is remembered and
// reported by Finish, so that a full disk or a closed pipe ends the run with a message.
class OutputSink {
  public:
    explicit OutputSink(std::FILE* stream) : stream_(stream) { text_.reserve(kBlock * 2); }

    std::string& text() { return text_; }
    void Commit() {
        if (text_.size() >= kBlock) Flush();
    }
    // Writes out what is buffered; false when any write of the run failed.
    bool Finish() {
        Flush();
        return std::fflush(stream_) == 0 && !failed_;
    }

  private:
    static constexpr std::size_t kBlock = 1 << 16;
    void Flush() {
        if (!text_.empty() && std::fwrite(text_.data(), 1, text_.size(), stream_) != text_.size()) {
            failed_ = true;
        }
        text_.clear();
    }

    std::FILE* stream_;
    std::string text_;
    bool failed_ = false;
};

}  // namespace velmarq::designer
