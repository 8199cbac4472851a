// The report writer in the process it runs in: signal settings that a program may inherit from
// whatever started it, and limits on its resources. Each case runs the writer in a child
// process, so that what it sets stays there, and checks how the child ended and what the folder
// holds afterwards.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "report/output_file.h"
#include "tests/report/report_test_support.h"

namespace velmarq {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::ReportBytes;

const std::string kOld = "old report\r\n";

// What the folder holds before the report: nothing, one plain file, or a file with two names.
enum class Before { NoFile, PlainFile, HardLinkedFile };

// How the writer's process is set up before it writes.
enum class Setting {
    FileSizeLimit,    // RLIMIT_FSIZE below the report's size, SIGXFSZ left at its default
    ChildrenIgnored,  // SIGCHLD ignored: finished children are reaped by the system at once
    NoNewProcess,     // RLIMIT_NPROC of 0 for an unprivileged user: fork fails
};

// Runs the writer in a child set up as `setting`, in `folder`.
testing::ChildOutcome WriteInChild(const fs::path& folder, Setting setting, TemporaryFile temporary,
                                   const std::string& bytes) {
    return testing::RunInChild([&]() -> std::string {
        bool ready = ::chdir(folder.c_str()) == 0;
        switch (setting) {
            case Setting::FileSizeLimit: {
                std::signal(SIGXFSZ, SIG_DFL);
                const rlimit limit{16, RLIM_INFINITY};
                ready = ready && ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
                break;
            }
            case Setting::ChildrenIgnored:
                std::signal(SIGCHLD, SIG_IGN);
                break;
            case Setting::NoNewProcess: {
                const rlimit none{0, 0};
                ready = ready && ::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 &&
                        ::setuid(65534) == 0 && ::setrlimit(RLIMIT_NPROC, &none) == 0;
                break;
            }
        }
        if (!ready) return "could not set up the child";
        return testing::MessageOf([&] { WriteOutputFile("Output.txt", bytes, temporary); });
    });
}

std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(folder)) names.push_back(item.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

class OutputFileProcess
    : public ::testing::TestWithParam<std::tuple<Setting, Before, TemporaryFile>> {
  protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "the cases drop to another user: run as root";
        scratch_.emplace("process");
        folder_ = scratch_->path();
        const Before before = std::get<1>(GetParam());
        if (before != Before::NoFile) std::ofstream(folder_ / "Output.txt") << kOld;
        if (before == Before::HardLinkedFile)
            fs::create_hard_link(folder_ / "Output.txt", folder_ / "copy.txt");
        if (std::get<0>(GetParam()) == Setting::NoNewProcess) {
            // the unprivileged user must be able to make the new file
            fs::permissions(folder_, fs::perms::all);
            fs::permissions(folder_ / "..", fs::perms::others_exec, fs::perm_options::add);
            if (before != Before::NoFile) fs::permissions(folder_ / "Output.txt", fs::perms::all);
        }
    }

    std::optional<testing::ScratchFolder> scratch_;
    fs::path folder_;
};

TEST_P(OutputFileProcess, EndsInAMessageOrAReportNeverInASignalOrAStrayName) {
    const auto [setting, before, temporary] = GetParam();
    const std::string report = ReportBytes(std::string(1000, 'r'));
    const testing::ChildOutcome outcome = WriteInChild(folder_, setting, temporary, report);

    ASSERT_TRUE(outcome.exited) << "the writer was killed by signal " << outcome.signal;
    std::vector<std::string> expectedNames{"Output.txt"};
    if (before == Before::HardLinkedFile) expectedNames.emplace_back("copy.txt");
    if (before == Before::NoFile && setting == Setting::FileSizeLimit) expectedNames.clear();
    EXPECT_EQ(Names(folder_), expectedNames);

    if (setting == Setting::FileSizeLimit) {
        EXPECT_EQ(outcome.message, "File too large");
        if (before != Before::NoFile) {
            EXPECT_EQ(ReadBytes(folder_ / "Output.txt"), kOld) << "the old report is kept";
        }
    } else {
        EXPECT_EQ(outcome.message, "");
        EXPECT_EQ(ReadBytes(folder_ / "Output.txt"), report);
        if (before == Before::HardLinkedFile) {
            EXPECT_EQ(ReadBytes(folder_ / "copy.txt"), report);
        }
    }
}

// A program reading the named pipe that quits before the report is whole: the write fails with
// a message; the signal that such a write raises (SIGPIPE) does not end the program.
TEST(OutputFilePipe, AReaderThatQuitsHalfWayEndsInAMessage) {
    const testing::ScratchFolder scratch("pipe-reader");
    const fs::path& folder = scratch.path();
    ASSERT_EQ(::mkfifo((folder / "Output.txt").c_str(), 0644), 0);
    // The reader first, so that the writer finds one; it takes a little and quits while the
    // writer still waits for room (the report is far larger than the pipe holds).
    const int reader = ::open((folder / "Output.txt").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);

    testing::ChildProcess writer([&]() -> std::string {
        ::close(reader);
        if (::chdir(folder.c_str()) != 0) return "could not enter the folder";
        return testing::MessageOf(
            [] { WriteOutputFile("Output.txt", std::string(std::size_t{1} << 20, 'r')); });
    });
    pollfd some{reader, POLLIN, 0};
    ASSERT_EQ(::poll(&some, 1, 10000), 1) << "the writer sent nothing";
    char taken[16];
    EXPECT_GT(::read(reader, taken, sizeof taken), 0);
    ::close(reader);

    const testing::ChildOutcome outcome = writer.Wait();
    ASSERT_TRUE(outcome.exited) << "the writer was killed by signal " << outcome.signal;
    EXPECT_EQ(outcome.message, kReaderLeftReason);
}

const char* const kSettings[] = {"file_size_limit_with_sigxfsz_at_its_default", "sigchld_ignored",
                                 "no_new_process_allowed"};
const char* const kBefore[] = {"no_file", "plain_file", "hard_linked_file"};

void PrintTo(Setting setting, std::ostream* os) { *os << kSettings[static_cast<int>(setting)]; }
void PrintTo(Before before, std::ostream* os) { *os << kBefore[static_cast<int>(before)]; }

std::string RowName(
    const ::testing::TestParamInfo<std::tuple<Setting, Before, TemporaryFile>>& row) {
    return std::string(kSettings[static_cast<int>(std::get<0>(row.param))]) + "_" +
           kBefore[static_cast<int>(std::get<1>(row.param))] +
           (std::get<2>(row.param) == TemporaryFile::Named ? "_named" : "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutputFileProcess,
    ::testing::Combine(::testing::Values(Setting::FileSizeLimit, Setting::ChildrenIgnored,
                                         Setting::NoNewProcess),
                       ::testing::Values(Before::NoFile, Before::PlainFile, Before::HardLinkedFile),
                       ::testing::Values(TemporaryFile::UnnamedWhereOffered, TemporaryFile::Named)),
    RowName);

}  // namespace
}  // namespace velmarq
