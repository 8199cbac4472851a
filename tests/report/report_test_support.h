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
#include "tests/common/child_process.h"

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
