// What a report leaves on disk, case by case: each case in a folder of its own, the writer run
// in a child process, as root or as an unprivileged user, and the whole folder compared
// afterwards, byte for byte and mode for mode.
#include "report/output_file.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <tuple>

#include "core/entry_texts.h"
#include "report/report_file.h"
#include "report/report_text.h"
#include "report/windows1252.h"
#include "tests/common/file_size_limit.h"
#include "tests/report/report_test_support.h"

namespace velmarq {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::ReportBytes;

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;
const std::string kOld = "old report\r\n";
const std::string kBigBody(200000, 'x');  // more than the small disk holds

void MakeFile(const fs::path& path, const std::string& content, mode_t mode, uid_t owner = 0,
              gid_t group = 0) {
    std::ofstream(path, std::ios::binary) << content;
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    ASSERT_EQ(::chown(path.c_str(), owner, group), 0);
}

// Everything in `folder`, each name with what it is: "file 0644 1 65534:65534 <bytes>" (mode,
// link count, owner and group, contents), "link -> target", "pipe 0644", "folder 0755".
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
    std::map<std::string, std::string> found;
    for (const auto& item : fs::recursive_directory_iterator(folder)) {
        struct stat st {};
        ::lstat(item.path().c_str(), &st);
        char mode[16];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        std::string what;
        if (S_ISLNK(st.st_mode)) {
            what = "link -> " + fs::read_symlink(item.path()).string();
        } else if (S_ISFIFO(st.st_mode)) {
            what = std::string("pipe ") + mode;
        } else if (S_ISDIR(st.st_mode)) {
            what = std::string("folder ") + mode;
        } else {
            what = std::string("file ") + mode + " " + std::to_string(st.st_nlink) + " " +
                   std::to_string(st.st_uid) + ":" + std::to_string(st.st_gid) + " " +
                   ReadBytes(item.path());
        }
        found[item.path().lexically_relative(folder).string()] = what;
    }
    return found;
}

std::string File(const char* mode, const std::string& bytes, int links = 1, uid_t owner = 0,
                 gid_t group = 0) {
    return std::string("file ") + mode + " " + std::to_string(links) + " " + std::to_string(owner) +
           ":" + std::to_string(group) + " " + bytes;
}

enum class User { Root, Nobody };

using Files = std::map<std::string, std::string>;

// One row: how the folder is made, who writes the report, what it holds afterwards. A row names
// what it sets; the rest is as below.
struct FileCase {
    const char* name;  // the fault it catches
    User user;
    void (*setUp)(const fs::path& folder) = [](const fs::path&) {};
    bool bigReport = false;     // a report larger than the small disk
    bool fullDisk = false;      // the folder is a small file system
    bool deleteFolder = false;  // the folder is deleted under the writer
    const char* pipe = "";      // a named pipe the test reads from ("" for none)
    const char* message = "";   // part of the expected refusal, "" when the report is written
    Files (*expected)() = [] { return Files{}; };
};

void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

// The writer's result in a child process: "" when written, else the message. The child drops
// to `user` first, so that the system's permission checks apply as they would to a user.
std::string RunWriter(const fs::path& folder, User user, bool bigReport, bool deleteFolder,
                      bool limitSize, TemporaryFile temporary) {
    return testing::RunInChild([&]() -> std::string {
               ::umask(022);
               if (user == User::Nobody && (::setgroups(0, nullptr) != 0 ||
                                            ::setgid(kNogroup) != 0 || ::setuid(kNobody) != 0)) {
                   return "could not become an unprivileged user";
               }
               if (::chdir(folder.c_str()) != 0 || (deleteFolder && ::rmdir(folder.c_str()) != 0)) {
                   return "could not enter the folder";
               }
               try {
                   // The full disk without a mount: a size limit makes the write fail half way.
                   std::optional<testing::FileSizeLimit> limit;
                   if (limitSize) limit.emplace(16);
                   if (temporary == TemporaryFile::UnnamedWhereOffered) {
                       WriteReportFile("", InitialEntryTexts(), bigReport ? kBigBody : "");
                   } else {
                       try {
                           WriteOutputFile(kReportFileName, ReportBytes(bigReport ? kBigBody : ""),
                                           temporary);
                       } catch (const OutputFileError& error) {
                           throw ReportWriteError(kReportFileName, error.what());
                       }
                   }
               } catch (const ReportWriteError& error) {
                   const std::string message = error.what();
                   return message.empty() ? "empty message" : message;
               }
               return "";
           })
        .message;
}

// Each case both ways of making the new file: unnamed where the file system offers it (here),
// and named.
class OutputFileCases : public ::testing::TestWithParam<std::tuple<FileCase, TemporaryFile>> {
  protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "the cases make files of other users: run as root";
        base_ = fs::temp_directory_path() / ("velmarq-cases-" + std::to_string(::getpid()));
        fs::create_directories(base_);
        fs::permissions(base_, fs::perms(0755));  // the unprivileged user must reach its folder
        folder_ = base_ / std::get<0>(GetParam()).name;
        fs::remove_all(folder_);
        fs::create_directory(folder_);
    }
    void TearDown() override {
        if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
        std::error_code ignored;
        fs::remove_all(base_, ignored);
    }

    fs::path base_;
    fs::path folder_;
    bool mounted_ = false;
};

TEST_P(OutputFileCases, LeaveTheFolderAsTheSystemsRulesAllow) {
    const FileCase& row = std::get<0>(GetParam());
    bool limitSize = false;
    if (row.fullDisk) {
        mounted_ = ::mount("tmpfs", folder_.c_str(), "tmpfs", 0, "size=64k,mode=0755") == 0;
        limitSize = !mounted_;
        RecordProperty("full_disk", mounted_ ? "tmpfs of 64 KiB" : "RLIMIT_FSIZE of 16 bytes");
    }
    if (row.user == User::Nobody) {
        ASSERT_EQ(::chown(folder_.c_str(), kNobody, kNogroup), 0);
    }
    row.setUp(folder_);

    // A pipe's reader: the test holds both ends, so the pipe has a reader and keeps what it
    // is sent.
    int pipeEnd = -1;
    if (*row.pipe) pipeEnd = ::open((folder_ / row.pipe).c_str(), O_RDWR | O_NONBLOCK);

    const auto start = std::chrono::steady_clock::now();
    const std::string message = RunWriter(folder_, row.user, row.bigReport, row.deleteFolder,
                                          limitSize, std::get<1>(GetParam()));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << "it hung";

    if (*row.message) {
        EXPECT_NE(message.find(row.message), std::string::npos) << message;
        EXPECT_NE(message.find("\"Output.txt\""), std::string::npos) << message;
        EXPECT_NE(message.find(" in the folder " + folder_.string() + ": "), std::string::npos)
            << message;
    } else {
        EXPECT_EQ(message, "");
    }
    if (pipeEnd >= 0) {
        std::string received(1 << 16, '\0');
        const ssize_t got = ::read(pipeEnd, received.data(), received.size());
        received.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
        EXPECT_EQ(received, *row.message ? "" : ReportBytes(""));
        ::close(pipeEnd);
    }
    if (row.deleteFolder) {
        EXPECT_FALSE(fs::exists(folder_)) << "nothing is made in place of the deleted folder";
    } else {
        EXPECT_EQ(Snapshot(folder_), row.expected());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutputFileCases,
    ::testing::Combine(
        ::testing::Values(
            FileCase{.name = "no_file_yet_is_created",
                     .user = User::Nobody,
                     .expected =
                         [] {
                             return Files{{"Output.txt",
                                           File("0644", ReportBytes(""), 1, kNobody, kNogroup)}};
                         }},
            FileCase{.name = "read_only_file_is_refused",
                     .user = User::Nobody,
                     .setUp =
                         [](const fs::path& f) {
                             MakeFile(f / "Output.txt", kOld, 0444, kNobody, kNogroup);
                         },
                     .message = "Permission denied",
                     .expected =
                         [] {
                             return Files{{"Output.txt", File("0444", kOld, 1, kNobody, kNogroup)}};
                         }},
            FileCase{.name = "read_only_file_is_refused_to_root",
                     .user = User::Root,
                     .setUp = [](const fs::path& f) { MakeFile(f / "Output.txt", kOld, 0444); },
                     .message = "Permission denied",
                     .expected =
                         [] {
                             return Files{{"Output.txt", File("0444", kOld)}};
                         }},
            FileCase{.name = "private_file_stays_private",
                     .user = User::Nobody,
                     .setUp =
                         [](const fs::path& f) {
                             MakeFile(f / "Output.txt", kOld, 0600, kNobody, kNogroup);
                         },
                     .expected =
                         [] {
                             return Files{{"Output.txt",
                                           File("0600", ReportBytes(""), 1, kNobody, kNogroup)}};
                         }},
            FileCase{
                .name = "root_keeps_the_owner_and_group",
                .user = User::Root,
                .setUp =
                    [](const fs::path& f) {
                        MakeFile(f / "Output.txt", kOld, 0640, kNobody, kNogroup);
                    },
                .expected =
                    [] {
                        return Files{
                            {"Output.txt", File("0640", ReportBytes(""), 1, kNobody, kNogroup)}};
                    }},
            FileCase{
                .name = "symbolic_link_to_a_file_is_written_through",
                .user = User::Root,
                .setUp =
                    [](const fs::path& f) {
                        fs::create_directory(f / "reports");
                        MakeFile(f / "reports/latest.txt", kOld, 0640);
                        fs::create_symlink("reports/latest.txt", f / "Output.txt");
                    },
                .expected =
                    [] {
                        return Files{{"Output.txt", "link -> reports/latest.txt"},
                                     {"reports", "folder 0755"},
                                     {"reports/latest.txt", File("0640", ReportBytes(""))}};
                    }},
            FileCase{
                .name = "dangling_symbolic_link_creates_its_target",
                .user = User::Root,
                .setUp =
                    [](const fs::path& f) {
                        fs::create_directory(f / "reports");
                        fs::create_symlink("reports/new.txt", f / "Output.txt");
                    },
                .expected =
                    [] {
                        return Files{{"Output.txt", "link -> reports/new.txt"},
                                     {"reports", "folder 0755"},
                                     {"reports/new.txt", File("0644", ReportBytes(""))}};
                    }},
            FileCase{
                .name = "symbolic_link_to_a_pipe_feeds_the_pipe",
                .user = User::Root,
                .setUp =
                    [](const fs::path& f) {
                        ASSERT_EQ(::mkfifo((f / "pipe").c_str(), 0644), 0);
                        fs::create_symlink("pipe", f / "Output.txt");
                    },
                .pipe = "pipe",
                .expected =
                    [] {
                        return Files{{"Output.txt", "link -> pipe"}, {"pipe", "pipe 0644"}};
                    }},
            FileCase{
                .name = "pipe_with_a_reader_gets_the_report",
                .user = User::Root,
                .setUp =
                    [](const fs::path& f) {
                        ASSERT_EQ(::mkfifo((f / "Output.txt").c_str(), 0644), 0);
                    },
                .pipe = "Output.txt",
                .expected =
                    [] {
                        return Files{{"Output.txt", "pipe 0644"}};
                    }},
            FileCase{
                .name = "pipe_without_a_reader_is_reported_at_once",
                .user = User::Root,
                .setUp =
                    [](const fs::path& f) {
                        ASSERT_EQ(::mkfifo((f / "Output.txt").c_str(), 0644), 0);
                    },
                .message = "a named pipe that no program is reading from",
                .expected =
                    [] {
                        return Files{{"Output.txt", "pipe 0644"}};
                    }},
            FileCase{
                .name = "hard_link_keeps_both_names",
                .user = User::Root,
                .setUp =
                    [](const fs::path& f) {
                        MakeFile(f / "Output.txt", kOld, 0640);
                        fs::create_hard_link(f / "Output.txt", f / "copy.txt");
                    },
                .expected =
                    [] {
                        return Files{{"Output.txt", File("0640", ReportBytes(""), 2)},
                                     {"copy.txt", File("0640", ReportBytes(""), 2)}};
                    }},
            FileCase{
                .name = "hard_link_with_a_longer_old_report_keeps_none_of_its_tail",
                .user = User::Root,
                .setUp =
                    [](const fs::path& f) {
                        MakeFile(f / "Output.txt", std::string(500, 'o'), 0640);
                        fs::create_hard_link(f / "Output.txt", f / "copy.txt");
                    },
                .expected =
                    [] {
                        return Files{{"Output.txt", File("0640", ReportBytes(""), 2)},
                                     {"copy.txt", File("0640", ReportBytes(""), 2)}};
                    }},
            FileCase{
                .name = "link_planted_in_a_sticky_folder_is_not_followed",
                .user = User::Root,
                .setUp =
                    [](const fs::path& f) {
                        ASSERT_EQ(::chmod(f.c_str(), 01777), 0);
                        MakeFile(f / "private.txt", "secret", 0600);
                        fs::create_symlink("private.txt", f / "Output.txt");
                        ASSERT_EQ(::lchown((f / "Output.txt").c_str(), kNobody, kNogroup), 0);
                    },
                .message = "another user made in a folder that anyone may write to",
                .expected =
                    [] {
                        return Files{{"Output.txt", "link -> private.txt"},
                                     {"private.txt", File("0600", "secret")}};
                    }},
            FileCase{
                .name = "own_link_in_a_sticky_folder_is_followed",
                .user = User::Root,
                .setUp =
                    [](const fs::path& f) {
                        ASSERT_EQ(::chmod(f.c_str(), 01777), 0);
                        MakeFile(f / "mine.txt", kOld, 0600);
                        fs::create_symlink("mine.txt", f / "Output.txt");
                    },
                .expected =
                    [] {
                        return Files{{"Output.txt", "link -> mine.txt"},
                                     {"mine.txt", File("0600", ReportBytes(""))}};
                    }},
            FileCase{
                .name = "read_only_folder_with_a_writable_file_is_written_in_place",
                .user = User::Nobody,
                .setUp =
                    [](const fs::path& f) {
                        MakeFile(f / "Output.txt", kOld, 0644, kNobody, kNogroup);
                        ASSERT_EQ(::chmod(f.c_str(), 0555), 0);
                    },
                .expected =
                    [] {
                        return Files{
                            {"Output.txt", File("0644", ReportBytes(""), 1, kNobody, kNogroup)}};
                    }},
            FileCase{.name = "read_only_folder_without_a_file_is_refused",
                     .user = User::Nobody,
                     .setUp = [](const fs::path& f) { ASSERT_EQ(::chmod(f.c_str(), 0555), 0); },
                     .message = "Permission denied"},
            FileCase{.name = "full_disk_keeps_the_old_report",
                     .user = User::Root,
                     .setUp = [](const fs::path& f) { MakeFile(f / "Output.txt", kOld, 0644); },
                     .bigReport = true,
                     .fullDisk = true,
                     .message = "could not be written",  // the reason is the system's own
                     .expected =
                         [] {
                             return Files{{"Output.txt", File("0644", kOld)}};
                         }},
            FileCase{
                .name = "full_disk_keeps_a_hard_linked_report",
                .user = User::Root,
                .setUp =
                    [](const fs::path& f) {
                        MakeFile(f / "Output.txt", kOld, 0644);
                        fs::create_hard_link(f / "Output.txt", f / "copy.txt");
                    },
                .bigReport = true,
                .fullDisk = true,
                .message = "could not be written",
                .expected =
                    [] {
                        return Files{{"Output.txt", File("0644", kOld, 2)},
                                     {"copy.txt", File("0644", kOld, 2)}};
                    }},
            FileCase{.name = "deleted_working_folder_is_named",
                     .user = User::Root,
                     .deleteFolder = true,
                     .message = "the folder no longer exists"},
            FileCase{.name = "folder_named_output_txt_is_left_alone",
                     .user = User::Root,
                     .setUp = [](const fs::path& f) { fs::create_directory(f / "Output.txt"); },
                     .message = "Is a directory",
                     .expected =
                         [] {
                             return Files{{"Output.txt", "folder 0755"}};
                         }}),
        ::testing::Values(TemporaryFile::UnnamedWhereOffered, TemporaryFile::Named)),
    [](const ::testing::TestParamInfo<std::tuple<FileCase, TemporaryFile>>& row) {
        return std::string(std::get<0>(row.param).name) +
               (std::get<1>(row.param) == TemporaryFile::Named ? "_named" : "");
    });

}  // namespace
}  // namespace velmarq
