#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <system_error>

#include "core/entry_texts.h"
#include "report/output_file.h"
#include "report/report_text.h"
#include "report/windows1252.h"

namespace velmarq {

// How a test names the writer's way with its new file: "named temporary file".
inline void PrintTo(TemporaryFile temporary, std::ostream* os) {
    *os << (temporary == TemporaryFile::Named ? "named" : "unnamed") << " temporary file";
}

}  // namespace velmarq

namespace velmarq::testing {

// The bytes of a report with no header, the initial entries and `body` in the results box.
inline std::string ReportBytes(const std::string& body) {
    return EncodeWindows1252(BuildReportText("", InitialEntryTexts(), body) + "\r\n");
}

inline std::string ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// An empty folder of the running test's own in the temporary folder, "velmarq-PREFIX-PID-TEST",
// removed with all it holds when the test ends, however it ends.
class ScratchFolder {
  public:
    explicit ScratchFolder(const std::string& prefix) {
        std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(test.begin(), test.end(), '/', '-');
        path_ = std::filesystem::temp_directory_path() /
                ("velmarq-" + prefix + "-" + std::to_string(::getpid()) + "-" + test);
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// What a child process sent back, and how it ended.
struct ChildOutcome {
    std::string message;  // the text its work returned
    bool exited = false;  // ended through _exit, not by a signal
    int signal = 0;       // the signal that ended it, if one did
};

// A child process that runs `work` (which sets the child up as the case needs: its user, its
// limits, its signals, its folder, and then writes), sends back the text that `work` returns
// and ends with _exit(0), so that nothing of the test runs twice. The writer's settings stay in
// the child. Wait takes the text and reaps the child; the test may do its part in between.
class ChildProcess {
  public:
    explicit ChildProcess(const std::function<std::string()>& work) {
        if (::pipe(channel_) != 0) return;
        child_ = ::fork();
        if (child_ == 0) {
            ::close(channel_[0]);
            const std::string result = work();
            (void)!::write(channel_[1], result.data(), result.size());
            ::_exit(0);
        }
        ::close(channel_[1]);
    }
    // A child not waited for (the test stopped early) is killed, so that nothing waits on it.
    ~ChildProcess() {
        if (child_ > 0) {
            ::kill(child_, SIGKILL);
            Wait();
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    ChildOutcome Wait() {
        ChildOutcome outcome;
        if (child_ <= 0) {
            outcome.message = "no child process could be started";
            return outcome;
        }
        char buffer[4096];
        for (ssize_t got; (got = ::read(channel_[0], buffer, sizeof buffer)) > 0;)
            outcome.message.append(buffer, static_cast<std::size_t>(got));
        ::close(channel_[0]);
        int status = 0;
        ::waitpid(child_, &status, 0);
        child_ = -1;
        outcome.exited = WIFEXITED(status);
        outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        return outcome;
    }

  private:
    int channel_[2] = {-1, -1};
    pid_t child_ = -1;
};

// Runs `work` in a child process as ChildProcess does and waits for it.
inline ChildOutcome RunInChild(const std::function<std::string()>& work) {
    return ChildProcess(work).Wait();
}

// What a writer's OutputFileError says ("empty message" when it says nothing), or "" when
// `write` succeeds: the text a writer child sends back.
template <class Write>
std::string MessageOf(Write&& write) {
    try {
        write();
    } catch (const OutputFileError& error) {
        const std::string message = error.what();
        return message.empty() ? "empty message" : message;
    }
    return "";
}

}  // namespace velmarq::testing
