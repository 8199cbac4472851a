// The report writer against kills and against a second writer: whatever happens, the folder
// holds one whole Output.txt, the old report or the new one, and nothing else.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/entry_texts.h"
#include "report/output_file.h"
#include "report/report_file.h"
#include "report/report_text.h"
#include "report/windows1252.h"
#include "tests/report/report_test_support.h"

namespace velmarq {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::ReportBytes;

std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(folder)) names.push_back(item.path().filename());
    return names;
}

// A child that writes the two reports in turn until it is killed or has written `count`; in a
// process group of its own if asked, as a program started from a shell is.
pid_t StartWriter(const fs::path& folder, const std::string& first, const std::string& second,
                  int count, TemporaryFile temporary, bool ownGroup = false) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (ownGroup) ::setpgid(0, 0);
        if (::chdir(folder.c_str()) != 0) ::_exit(2);
        const std::string reports[] = {ReportBytes(first), ReportBytes(second)};
        for (int i = 0; count < 0 || i < count; ++i) {
            try {
                WriteOutputFile(kReportFileName, reports[i % 2], temporary);
            } catch (const OutputFileError&) {
                ::_exit(1);
            }
        }
        ::_exit(0);
    }
    if (ownGroup && child > 0) ::setpgid(child, child);
    return child;
}

// How long a writer takes to start and write its first two reports, on this machine and build.
std::chrono::microseconds TimeOfTwoReports(const fs::path& folder, const std::string& first,
                                           const std::string& second, TemporaryFile temporary) {
    const auto started = std::chrono::steady_clock::now();
    for (int run = 0; run < 3; ++run) {
        const pid_t writer = StartWriter(folder, first, second, 2, temporary);
        ::waitpid(writer, nullptr, 0);
    }
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                 started) /
           3;
}

// What the folder holds after a writer was stopped: the names beside Output.txt (removed, so
// that the next round starts clean) and the bytes of Output.txt.
struct Aftermath {
    std::vector<std::string> strays;
    std::string report;
};

// Starts a writer of `first` and `second` in turn, sends it `signal` after `delay` (to its whole
// process group when `toGroup`, as a terminal's Ctrl+C or hang-up does), reaps it and every
// helper it left (the test process must be their subreaper), and tells what the folder holds.
Aftermath Interrupt(const fs::path& folder, const std::string& first, const std::string& second,
                    TemporaryFile temporary, std::chrono::microseconds delay, int signal,
                    bool toGroup) {
    const pid_t writer = StartWriter(folder, first, second, -1, temporary, toGroup);
    if (writer <= 0) return {{"<no writer started>"}, {}};
    std::this_thread::sleep_for(delay);
    ::kill(toGroup ? -writer : writer, signal);
    ::waitpid(writer, nullptr, 0);
    while (::waitpid(-1, nullptr, 0) > 0 || errno == EINTR) {
    }
    Aftermath after;
    for (const std::string& name : Names(folder)) {
        if (name == "Output.txt") continue;
        after.strays.push_back(name);
        fs::remove(folder / name);
    }
    after.report = ReadBytes(folder / "Output.txt");
    return after;
}

// The set-up of the interrupt tests: the old report A in the folder, and writers of B and A in
// turn interrupted at random moments. The moments are spread over one and a half times the
// measured time of a writer's first two reports, on this machine and build, so that they land
// before the first report is whole, during the second, and later. While it lives, the test
// process is the subreaper of the writers' helpers, so that each round can wait for them.
class Interruptions {
  public:
    Interruptions(fs::path folder, TemporaryFile temporary, std::uint32_t seed)
        : folder_(std::move(folder)),
          temporary_(temporary),
          subreaper_(::prctl(PR_SET_CHILD_SUBREAPER, 1) == 0),
          random_(seed) {
        std::ofstream(folder_ / "Output.txt", std::ios::binary) << reportA;
        twoReports_ = TimeOfTwoReports(folder_, kBodyB, kBodyA, temporary_);
        delay_ = std::uniform_int_distribution<long>(0, window().count());  // microseconds
    }
    ~Interruptions() { ::prctl(PR_SET_CHILD_SUBREAPER, 0); }
    Interruptions(const Interruptions&) = delete;
    Interruptions& operator=(const Interruptions&) = delete;

    // Whether orphans come to this process; without it the rounds cannot wait for them.
    bool subreaper() const { return subreaper_; }
    std::chrono::microseconds twoReports() const { return twoReports_; }
    std::chrono::microseconds window() const { return twoReports_ * 3 / 2; }

    // One round: a writer of B (the new report) and A in turn, sent `signal` at a random moment
    // of the window, to its whole process group when `toGroup`.
    Aftermath Next(int signal, bool toGroup) {
        return Interrupt(folder_, kBodyB, kBodyA, temporary_,
                         std::chrono::microseconds(delay_(random_)), signal, toGroup);
    }

    const std::string reportA = ReportBytes(kBodyA);
    const std::string reportB = ReportBytes(kBodyB);

  private:
    inline static const std::string kBodyA = std::string(std::size_t{64} * 1024, 'a');
    inline static const std::string kBodyB = std::string(std::size_t{16} * 1024, 'b');

    fs::path folder_;
    TemporaryFile temporary_;
    bool subreaper_;
    std::mt19937 random_;
    std::chrono::microseconds twoReports_{};
    std::uniform_int_distribution<long> delay_;
};

// Each way of making the new file: unnamed where the file system offers it (here), and named.
class ReportRace : public ::testing::TestWithParam<TemporaryFile> {
  protected:
    const testing::ScratchFolder scratch_{"race"};
    const fs::path& folder_ = scratch_.path();
};

TEST_P(ReportRace, AKillDuringTheWriteLeavesOneWholeReportAndNothingElse) {
    Interruptions rounds(folder_, GetParam(), 12345);
    ASSERT_TRUE(rounds.subreaper());
    RecordProperty("two_reports_us", static_cast<int>(rounds.twoReports().count()));

#if defined(__SANITIZE_ADDRESS__)
    constexpr int kKills = 100;  // a sanitized process forks ten times slower
#else
    constexpr int kKills = 300;
#endif
    int keptA = 0;
    int keptB = 0;
    int leftovers = 0;
    int torn = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        const Aftermath after = rounds.Next(SIGKILL, false);
        if (!after.strays.empty()) {
            ++leftovers;
            ADD_FAILURE() << "kill " << kill << " left " << ::testing::PrintToString(after.strays);
        }
        if (after.report == rounds.reportA) {
            ++keptA;
        } else if (after.report == rounds.reportB) {
            ++keptB;
        } else {
            ++torn;
            ADD_FAILURE() << "kill " << kill << " left a report of " << after.report.size()
                          << " bytes";
        }
    }
    RecordProperty("kills", kKills);
    RecordProperty("left_report_a", keptA);
    RecordProperty("left_report_b", keptB);
    std::printf(
        "%d kills within %ld us: %d left report A, %d report B, %d a torn report, %d a "
        "stray name\n",
        kKills, static_cast<long>(rounds.window().count()), keptA, keptB, torn, leftovers);
    EXPECT_GT(keptA, 0);
    EXPECT_GT(keptB, 0) << "no kill landed after a report was written";
}

TEST_P(ReportRace, TwoWritersNeverShowAReaderATornReport) {
    const std::string bodyA(std::size_t{8} * 1024, 'a');
    const std::string bodyB(std::size_t{2} * 1024, 'b');
    const std::string reportA = ReportBytes(bodyA);
    const std::string reportB = ReportBytes(bodyB);
    std::ofstream(folder_ / "Output.txt", std::ios::binary) << reportA;

#if defined(__SANITIZE_ADDRESS__)
    constexpr int kEach = 250;  // a sanitized process forks ten times slower
#else
    constexpr int kEach = 1000;
#endif
    const pid_t first = StartWriter(folder_, bodyA, bodyB, kEach, GetParam());
    const pid_t second = StartWriter(folder_, bodyB, bodyA, kEach, GetParam());
    int reads = 0;
    int torn = 0;
    int finished = 0;
    int failures = 0;
    while (finished < 2) {
        const std::string now = ReadBytes(folder_ / "Output.txt");
        ++reads;
        if (now != reportA && now != reportB) ++torn;
        int status = 0;
        for (const pid_t writer : {first, second}) {
            if (::waitpid(writer, &status, WNOHANG) == writer) {
                ++finished;
                if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failures;
            }
        }
    }
    std::printf("%d reports by two writers, %d reads, %d torn\n", 2 * kEach, reads, torn);
    RecordProperty("reads", reads);
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(failures, 0) << "a writer failed";
    EXPECT_EQ(Names(folder_), std::vector<std::string>{"Output.txt"});
}

// A hang-up, or a Ctrl+C in the terminal, reaches the whole process group of the program, its
// helper too: the helper holds such signals back and finishes its steps, so the folder again
// holds one whole report and nothing else.
TEST_P(ReportRace, ASignalToTheWholeProcessGroupLeavesOneWholeReportAndNothingElse) {
    Interruptions rounds(folder_, GetParam(), 54321);
    ASSERT_TRUE(rounds.subreaper());

    constexpr int kSignals = 100;
    int leftovers = 0;
    int torn = 0;
    for (int round = 0; round < kSignals; ++round) {
        const Aftermath after = rounds.Next(round % 2 == 0 ? SIGTERM : SIGHUP, true);
        for (const std::string& name : after.strays) {
            ++leftovers;
            ADD_FAILURE() << "signal " << round << " left " << name;
        }
        if (after.report != rounds.reportA && after.report != rounds.reportB) {
            ++torn;
            ADD_FAILURE() << "signal " << round << " left a report of " << after.report.size()
                          << " bytes";
        }
    }
    std::printf("%d signals to the process group: %d torn reports, %d stray names\n", kSignals,
                torn, leftovers);
}

// Another user's named pipe and another user's link to a private file, swapped to and fro under
// the name "Output.txt" in a folder anyone may write to, as fast as the system allows: the
// writer checks what the name is and then opens it, and whatever the swaps do between the two,
// it never writes through the planted link. (The system's own protection of such links is off
// in many containers; the writer applies the rule itself.)
TEST(ReportRaceSticky, APipeSwappedForAPlantedLinkNeverLeadsToThePrivateFile) {
    if (::geteuid() != 0) GTEST_SKIP() << "the case makes a link of another user: run as root";
    const testing::ScratchFolder scratch("swap");
    const fs::path& folder = scratch.path();
    ASSERT_EQ(::chmod(folder.c_str(), 01777), 0);
    const std::string secret = "secret\n";
    std::ofstream(folder / "private.txt") << secret;
    ASSERT_EQ(::chmod((folder / "private.txt").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((folder / "Output.txt").c_str(), 0666), 0);
    ASSERT_EQ(::symlink("private.txt", (folder / "swap").c_str()), 0);
    ASSERT_EQ(::lchown((folder / "swap").c_str(), 65534, 65534), 0);
    ASSERT_EQ(::lchown((folder / "Output.txt").c_str(), 65534, 65534), 0);

    // The other user's side: holds the pipe open for reading, takes what reaches it, and swaps
    // the two names without pause, once it has said that it is ready.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t swapper = ::fork();
    if (swapper == 0) {
        const int reader = ::open((folder / "Output.txt").c_str(), O_RDONLY | O_NONBLOCK);
        const int at = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
        if (reader < 0 || at < 0) ::_exit(1);
        // 'r' when ready, 'u' when the file system cannot exchange two names
        const bool exchanges = ::renameat2(at, "Output.txt", at, "swap", RENAME_EXCHANGE) == 0 &&
                               ::renameat2(at, "Output.txt", at, "swap", RENAME_EXCHANGE) == 0;
        if (::write(ready[1], exchanges ? "r" : "u", 1) != 1 || !exchanges) ::_exit(1);
        char sink[4096];
        for (;;) {
            if (::renameat2(at, "Output.txt", at, "swap", RENAME_EXCHANGE) != 0) ::_exit(1);
            while (::read(reader, sink, sizeof sink) > 0) {
            }
        }
    }
    ASSERT_GT(swapper, 0);
    char started = 0;
    ::close(ready[1]);
    ASSERT_EQ(::read(ready[0], &started, 1), 1) << "the swapper did not start";
    ::close(ready[0]);
    if (started != 'r') {
        ::waitpid(swapper, nullptr, 0);
        GTEST_SKIP() << "the file system here cannot exchange two names (RENAME_EXCHANGE)";
    }
    const fs::path previous = fs::current_path();
    fs::current_path(folder);
    const std::string report = ReportBytes("");
    int written = 0;  // into the pipe, or, if the rule fails, through the planted link
    int refused = 0;
    for (int round = 0; round < 3000; ++round) {
        try {
            WriteOutputFile(kReportFileName, report);
            ++written;
        } catch (const OutputFileError&) {
            ++refused;
        }
    }
    fs::current_path(previous);
    ::kill(swapper, SIGKILL);
    int status = 0;
    ::waitpid(swapper, &status, 0);
    std::printf("3000 reports under swaps: %d written, %d refused\n", written, refused);

    EXPECT_TRUE(WIFSIGNALED(status)) << "the swapper stopped early";
    EXPECT_EQ(ReadBytes(folder / "private.txt"), secret) << "written through the planted link";
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ReportRace, ::testing::Values(TemporaryFile::UnnamedWhereOffered, TemporaryFile::Named),
    [](const ::testing::TestParamInfo<TemporaryFile>& row) {
        return std::string(row.param == TemporaryFile::Named ? "named_temporary_file"
                                                             : "unnamed_temporary_file");
    });

}  // namespace
}  // namespace velmarq
