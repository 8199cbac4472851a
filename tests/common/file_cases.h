#pragma once

// What a file writer leaves on disk, case by case, for every writer of the programs (the report,
// the pictures): each case in a folder of its own, the writer run in a child process, as root or
// as an unprivileged user, and the whole folder compared afterwards, byte for byte and mode for
// mode. A test of a writer instantiates FileCaseTest with the rows of kFileCases and hands Run
// its writer.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "tests/common/child_process.h"
#include "tests/common/file_size_limit.h"
#include "tests/common/no_fallocate.h"

namespace velmarq::testing {

namespace file_cases {

namespace fs = std::filesystem;

using Files = std::map<std::string, std::string>;

inline constexpr uid_t kNobody = 65534;
inline constexpr gid_t kNogroup = 65534;
inline const std::string kOld = "old report\r\n";

inline std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void MakeFile(const fs::path& path, const std::string& content, mode_t mode, uid_t owner = 0,
                     gid_t group = 0) {
    std::ofstream(path, std::ios::binary) << content;
    // The owner first: chown clears the set-user-ID and set-group-ID bits.
    ASSERT_EQ(::chown(path.c_str(), owner, group), 0);
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

// Everything in `folder`, each name with what it is: "file 0644 1 65534:65534 <bytes>" (mode,
// link count, owner and group, contents), "link -> target", "pipe 0644", "folder 0755".
inline Files Snapshot(const fs::path& folder) {
    Files found;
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
                   ReadAll(item.path());
        }
        found[item.path().lexically_relative(folder).string()] = what;
    }
    return found;
}

inline std::string File(const char* mode, const std::string& bytes, int links = 1, uid_t owner = 0,
                        gid_t group = 0) {
    return std::string("file ") + mode + " " + std::to_string(links) + " " + std::to_string(owner) +
           ":" + std::to_string(group) + " " + bytes;
}

// What stands for a file's bytes that are a beginning of the new bytes and not all of them: a
// file torn by a write that failed half way.
inline const std::string kPartOfTheNew = "<part of the new bytes>";

enum class User { Root, Nobody };

// Who reads from a named pipe that the case makes: the test holds both ends, so the pipe has a
// reader and keeps what it is sent.
enum class Reader { None, AtTheName, AtPipe };

// What the writer under test puts where: its file's name in the folder, and its bytes, small
// and large (larger than the small disk).
struct Written {
    std::string name;
    std::string bytes;
    std::string bigBytes;
};

// One row: how the folder is made, who writes, what is said and what the folder holds
// afterwards.
struct FileCase {
    const char* name;  // the fault it catches
    User user = User::Root;
    void (*setUp)(const fs::path& folder, const std::string& file) = nullptr;
    bool big = false;           // the large bytes
    bool fullDisk = false;      // the folder is a small file system
    bool noFallocate = false;   // one that cannot reserve blocks first (needs the small disk)
    bool deleteFolder = false;  // the folder is deleted under the writer
    bool longName = false;      // the file's name is as long as a name may be, 255 bytes
    Reader reader = Reader::None;
    const char* message = "";   // part of the expected refusal, "" when written
    bool checkRefuses = false;  // CheckFileWritable refuses it beforehand, with that reason
    bool oldKept = true;        // the writer says that the old file is whole
    Files (*expected)(const Written& written) = nullptr;
};

inline void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

// The name the row's file has: the writer's own, or one of 255 bytes with the same extension.
inline std::string NameFor(const FileCase& row, const std::string& name) {
    if (!row.longName) return name;
    const std::string extension = fs::path(name).extension().string();
    return std::string(255 - extension.size(), 'n') + extension;
}

// What a writer did: "" when it wrote, else its message, and whether it said the old file is
// whole.
struct Outcome {
    std::string message;
    bool oldKept = true;
};

// A refusal as a writer under test reports it: "empty message" for one that says nothing, which
// the table would otherwise take for success.
inline std::string Said(const std::string& message) {
    return message.empty() ? "empty message" : message;
}

// The writer under test, as the child process calls it with the file's name.
struct WriterUnderTest {
    std::function<std::string(const std::string& name)> check;  // "" or the refusal
    std::function<Outcome(const std::string& name, bool big)> write;
};

struct ChildResult {
    std::string check;
    Outcome outcome;
};

// The check and then the write in a child process that drops to `user` first, so that the
// system's permission checks apply as they would to a user.
inline ChildResult RunCase(const fs::path& folder, const FileCase& row, const std::string& name,
                           bool limitSize, const WriterUnderTest& writer) {
    const std::string received =
        RunInChild([&]() -> std::string {
            std::string check;
            Outcome outcome;
            ::umask(022);
            if (row.user == User::Nobody && (::setgroups(0, nullptr) != 0 ||
                                             ::setgid(kNogroup) != 0 || ::setuid(kNobody) != 0)) {
                outcome.message = "could not become an unprivileged user";
            } else if (::chdir(folder.c_str()) != 0 ||
                       (row.deleteFolder && ::rmdir(folder.c_str()) != 0)) {
                outcome.message = "could not enter the folder";
            } else if (row.noFallocate && !RefuseFallocate()) {
                outcome.message = "could not refuse fallocate";
            } else {
                check = writer.check(name);
                // The full disk without a mount: a size limit makes the write fail half way.
                std::optional<FileSizeLimit> limit;
                if (limitSize) limit.emplace(16);
                outcome = writer.write(name, row.big);
            }
            return check + '\0' + (outcome.oldKept ? 'k' : 't') + outcome.message;
        }).message;
    const std::size_t end = received.find('\0');
    if (end == std::string::npos || end + 1 >= received.size()) {
        return {"", {"the child ended without a result", true}};
    }
    return {received.substr(0, end), {received.substr(end + 2), received[end + 1] == 'k'}};
}

// `files` with each file's bytes that are a strict beginning of `bigBytes` written as
// kPartOfTheNew.
inline Files WithTornFilesMarked(Files files, const std::string& bigBytes) {
    for (auto& [name, what] : files) {
        if (!what.starts_with("file ")) continue;
        // "file MODE LINKS OWNER:GROUP " and then the bytes.
        std::size_t start = 0;
        for (int field = 0; field < 4 && start != std::string::npos; ++field)
            start = what.find(' ', start + 1);
        if (start == std::string::npos) continue;
        const std::string_view bytes = std::string_view(what).substr(start + 1);
        if (!bytes.empty() && bytes.size() < bigBytes.size() && bigBytes.starts_with(bytes))
            what = what.substr(0, start + 1) + kPartOfTheNew;
    }
    return files;
}

inline const FileCase& RowOf(const FileCase& row) { return row; }
template <class... Rest>
const FileCase& RowOf(const std::tuple<FileCase, Rest...>& row) {
    return std::get<0>(row);
}

// A folder of its own for each case, under one folder for the test program.
template <class Param>
class FileCaseTest : public ::testing::TestWithParam<Param> {
  protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "the cases make files of other users: run as root";
        base_ = fs::temp_directory_path() / ("velmarq-cases-" + std::to_string(::getpid()));
        fs::create_directories(base_);
        fs::permissions(base_, fs::perms(0755));  // the unprivileged user must reach its folder
        folder_ = base_ / RowOf(this->GetParam()).name;
        fs::remove_all(folder_);
        fs::create_directory(folder_);
    }
    void TearDown() override {
        if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
        std::error_code ignored;
        fs::remove_all(base_, ignored);
    }

    // Runs the row's case with `writer`, whose file is `written.name` in the folder.
    void Run(const Written& written, const WriterUnderTest& writer) {
        const FileCase& row = RowOf(this->GetParam());
        const std::string name = NameFor(row, written.name);
        bool limitSize = false;
        if (row.fullDisk) {
            mounted_ = ::mount("tmpfs", folder_.c_str(), "tmpfs", 0, "size=64k,mode=0755") == 0;
            if (!mounted_ && row.noFallocate) {
                GTEST_SKIP() << "a file system without fallocate needs a mount";
            }
            limitSize = !mounted_;
            this->RecordProperty("full_disk",
                                 mounted_ ? "tmpfs of 64 KiB" : "RLIMIT_FSIZE of 16 bytes");
        }
        if (row.user == User::Nobody) {
            ASSERT_EQ(::chown(folder_.c_str(), kNobody, kNogroup), 0);
        }
        if (row.setUp) row.setUp(folder_, name);

        int pipeEnd = -1;
        if (row.reader != Reader::None) {
            const fs::path pipe = folder_ / (row.reader == Reader::AtTheName ? name : "pipe");
            pipeEnd = ::open(pipe.c_str(), O_RDWR | O_NONBLOCK);
        }

        const auto start = std::chrono::steady_clock::now();
        const ChildResult result = RunCase(folder_, row, name, limitSize, writer);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << "it hung";

        const std::string& message = result.outcome.message;
        const std::string named = "\"" + name + "\"";
        if (*row.message) {
            EXPECT_NE(message.find(row.message), std::string::npos) << message;
            EXPECT_NE(message.find(named), std::string::npos) << message;
            EXPECT_NE(message.find(" in the folder " + folder_.string() + ": "), std::string::npos)
                << message;
        } else {
            EXPECT_EQ(message, "");
        }
        EXPECT_EQ(result.outcome.oldKept, row.oldKept) << message;
        if (row.checkRefuses) {
            EXPECT_NE(result.check.find(row.message), std::string::npos) << result.check;
            EXPECT_NE(result.check.find(named), std::string::npos) << result.check;
        } else {
            EXPECT_EQ(result.check, "") << "refused beforehand what need not be";
        }
        if (pipeEnd >= 0) {
            std::string received(1 << 16, '\0');
            const ssize_t got = ::read(pipeEnd, received.data(), received.size());
            received.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
            EXPECT_EQ(received, *row.message ? "" : written.bytes);
            ::close(pipeEnd);
        }
        if (row.deleteFolder) {
            EXPECT_FALSE(fs::exists(folder_)) << "nothing is made in place of the deleted folder";
        } else {
            Written expected = written;
            expected.name = name;
            EXPECT_EQ(WithTornFilesMarked(Snapshot(folder_), written.bigBytes),
                      row.expected(expected));
        }
    }

    fs::path base_;
    fs::path folder_;
    bool mounted_ = false;
};

// The rows: every kind of thing that a name can lead to, and every way the system can refuse.
inline const std::vector<FileCase> kFileCases = {
    {.name = "no_file_yet_is_created",
     .user = User::Nobody,
     .expected =
         [](const Written& w) {
             return Files{{w.name, File("0644", w.bytes, 1, kNobody, kNogroup)}};
         }},
    {.name = "read_only_file_is_refused",
     .user = User::Nobody,
     .setUp = [](const fs::path& f,
                 const std::string& name) { MakeFile(f / name, kOld, 0444, kNobody, kNogroup); },
     .message = "Permission denied",
     .checkRefuses = true,
     .expected =
         [](const Written& w) {
             return Files{{w.name, File("0444", kOld, 1, kNobody, kNogroup)}};
         }},
    {.name = "read_only_file_is_refused_to_root",
     .setUp = [](const fs::path& f, const std::string& name) { MakeFile(f / name, kOld, 0444); },
     .message = "Permission denied",
     .checkRefuses = true,
     .expected =
         [](const Written& w) {
             return Files{{w.name, File("0444", kOld)}};
         }},
    {.name = "private_file_stays_private",
     .user = User::Nobody,
     .setUp = [](const fs::path& f,
                 const std::string& name) { MakeFile(f / name, kOld, 0600, kNobody, kNogroup); },
     .expected =
         [](const Written& w) {
             return Files{{w.name, File("0600", w.bytes, 1, kNobody, kNogroup)}};
         }},
    {.name = "root_keeps_the_owner_and_group",
     .setUp = [](const fs::path& f,
                 const std::string& name) { MakeFile(f / name, kOld, 0640, kNobody, kNogroup); },
     .expected =
         [](const Written& w) {
             return Files{{w.name, File("0640", w.bytes, 1, kNobody, kNogroup)}};
         }},
    // A replaced file keeps its set-user-ID, set-group-ID and sticky bits; root's chown of the
    // new file clears set-user-ID, so the bits are set after it.
    {.name = "set_id_bits_of_another_users_file_are_kept_by_root",
     .setUp = [](const fs::path& f,
                 const std::string& name) { MakeFile(f / name, kOld, 06755, kNobody, kNogroup); },
     .expected =
         [](const Written& w) {
             return Files{{w.name, File("6755", w.bytes, 1, kNobody, kNogroup)}};
         }},
    {.name = "sticky_bit_of_roots_file_is_kept",
     .setUp = [](const fs::path& f, const std::string& name) { MakeFile(f / name, kOld, 01640); },
     .expected =
         [](const Written& w) {
             return Files{{w.name, File("1640", w.bytes)}};
         }},
    {.name = "set_id_and_sticky_bits_of_the_users_own_file_are_kept",
     .user = User::Nobody,
     .setUp = [](const fs::path& f,
                 const std::string& name) { MakeFile(f / name, kOld, 07750, kNobody, kNogroup); },
     .expected =
         [](const Written& w) {
             return Files{{w.name, File("7750", w.bytes, 1, kNobody, kNogroup)}};
         }},
    // Root may write any file, but a file without its owner's write bit is read-only to root
    // too, however it is reached: through a link or by a second name, written in place.
    {.name = "read_only_file_through_a_symbolic_link_is_refused_to_root",
     .setUp =
         [](const fs::path& f, const std::string& name) {
             fs::create_directory(f / "reports");
             MakeFile(f / "reports/latest.txt", kOld, 0444);
             fs::create_symlink("reports/latest.txt", f / name);
         },
     .message = "Permission denied",
     .checkRefuses = true,
     .expected =
         [](const Written& w) {
             return Files{{w.name, "link -> reports/latest.txt"},
                          {"reports", "folder 0755"},
                          {"reports/latest.txt", File("0444", kOld)}};
         }},
    {.name = "read_only_file_with_a_second_name_is_refused_to_root",
     .setUp =
         [](const fs::path& f, const std::string& name) {
             MakeFile(f / name, kOld, 0444);
             fs::create_hard_link(f / name, f / "copy.txt");
         },
     .message = "Permission denied",
     .checkRefuses = true,
     .expected =
         [](const Written& w) {
             return Files{{w.name, File("0444", kOld, 2)}, {"copy.txt", File("0444", kOld, 2)}};
         }},
    {.name = "symbolic_link_to_a_file_is_written_through",
     .setUp =
         [](const fs::path& f, const std::string& name) {
             fs::create_directory(f / "reports");
             MakeFile(f / "reports/latest.txt", kOld, 0640);
             fs::create_symlink("reports/latest.txt", f / name);
         },
     .expected =
         [](const Written& w) {
             return Files{{w.name, "link -> reports/latest.txt"},
                          {"reports", "folder 0755"},
                          {"reports/latest.txt", File("0640", w.bytes)}};
         }},
    {.name = "dangling_symbolic_link_creates_its_target",
     .setUp =
         [](const fs::path& f, const std::string& name) {
             fs::create_directory(f / "reports");
             fs::create_symlink("reports/new.txt", f / name);
         },
     .expected =
         [](const Written& w) {
             return Files{{w.name, "link -> reports/new.txt"},
                          {"reports", "folder 0755"},
                          {"reports/new.txt", File("0644", w.bytes)}};
         }},
    {.name = "symbolic_link_to_a_pipe_feeds_the_pipe",
     .setUp =
         [](const fs::path& f, const std::string& name) {
             ASSERT_EQ(::mkfifo((f / "pipe").c_str(), 0644), 0);
             fs::create_symlink("pipe", f / name);
         },
     .reader = Reader::AtPipe,
     .expected =
         [](const Written& w) {
             return Files{{w.name, "link -> pipe"}, {"pipe", "pipe 0644"}};
         }},
    {.name = "pipe_with_a_reader_gets_the_bytes",
     .setUp = [](const fs::path& f,
                 const std::string& name) { ASSERT_EQ(::mkfifo((f / name).c_str(), 0644), 0); },
     .reader = Reader::AtTheName,
     .expected =
         [](const Written& w) {
             return Files{{w.name, "pipe 0644"}};
         }},
    {.name = "pipe_without_a_reader_is_reported_at_once",
     .setUp = [](const fs::path& f,
                 const std::string& name) { ASSERT_EQ(::mkfifo((f / name).c_str(), 0644), 0); },
     .message = "a named pipe that no program is reading from",
     .expected =
         [](const Written& w) {
             return Files{{w.name, "pipe 0644"}};
         }},
    {.name = "hard_link_keeps_both_names",
     .setUp =
         [](const fs::path& f, const std::string& name) {
             MakeFile(f / name, kOld, 0640);
             fs::create_hard_link(f / name, f / "copy.txt");
         },
     .expected =
         [](const Written& w) {
             return Files{{w.name, File("0640", w.bytes, 2)},
                          {"copy.txt", File("0640", w.bytes, 2)}};
         }},
    {.name = "hard_link_with_a_longer_old_file_keeps_none_of_its_tail",
     .setUp =
         [](const fs::path& f, const std::string& name) {
             MakeFile(f / name, std::string(500, 'o'), 0640);
             fs::create_hard_link(f / name, f / "copy.txt");
         },
     .expected =
         [](const Written& w) {
             return Files{{w.name, File("0640", w.bytes, 2)},
                          {"copy.txt", File("0640", w.bytes, 2)}};
         }},
    {.name = "link_planted_in_a_sticky_folder_is_not_followed",
     .setUp =
         [](const fs::path& f, const std::string& name) {
             ASSERT_EQ(::chmod(f.c_str(), 01777), 0);
             MakeFile(f / "private.txt", "secret", 0600);
             fs::create_symlink("private.txt", f / name);
             ASSERT_EQ(::lchown((f / name).c_str(), kNobody, kNogroup), 0);
         },
     .message = "another user made in a folder that anyone may write to",
     .checkRefuses = true,
     .expected =
         [](const Written& w) {
             return Files{{w.name, "link -> private.txt"}, {"private.txt", File("0600", "secret")}};
         }},
    {.name = "own_link_in_a_sticky_folder_is_followed",
     .setUp =
         [](const fs::path& f, const std::string& name) {
             ASSERT_EQ(::chmod(f.c_str(), 01777), 0);
             MakeFile(f / "mine.txt", kOld, 0600);
             fs::create_symlink("mine.txt", f / name);
         },
     .expected =
         [](const Written& w) {
             return Files{{w.name, "link -> mine.txt"}, {"mine.txt", File("0600", w.bytes)}};
         }},
    {.name = "read_only_folder_with_a_writable_file_is_written_in_place",
     .user = User::Nobody,
     .setUp =
         [](const fs::path& f, const std::string& name) {
             MakeFile(f / name, kOld, 0644, kNobody, kNogroup);
             ASSERT_EQ(::chmod(f.c_str(), 0555), 0);
         },
     .expected =
         [](const Written& w) {
             return Files{{w.name, File("0644", w.bytes, 1, kNobody, kNogroup)}};
         }},
    {.name = "read_only_folder_without_a_file_is_refused",
     .user = User::Nobody,
     .setUp = [](const fs::path& f, const std::string&) { ASSERT_EQ(::chmod(f.c_str(), 0555), 0); },
     .message = "Permission denied",
     .checkRefuses = true,
     .expected = [](const Written&) { return Files{}; }},
    {.name = "full_disk_keeps_the_old_file",
     .setUp = [](const fs::path& f, const std::string& name) { MakeFile(f / name, kOld, 0644); },
     .big = true,
     .fullDisk = true,
     .message = "could not be written",  // the reason is the system's own
     .expected =
         [](const Written& w) {
             return Files{{w.name, File("0644", kOld)}};
         }},
    {.name = "full_disk_keeps_a_hard_linked_file",
     .setUp =
         [](const fs::path& f, const std::string& name) {
             MakeFile(f / name, kOld, 0644);
             fs::create_hard_link(f / name, f / "copy.txt");
         },
     .big = true,
     .fullDisk = true,
     .message = "could not be written",
     .expected =
         [](const Written& w) {
             return Files{{w.name, File("0644", kOld, 2)}, {"copy.txt", File("0644", kOld, 2)}};
         }},
    // A file system that cannot reserve the room first: the in-place write runs out of room
    // half way, and the writer must not claim that the old file is whole.
    {.name = "full_disk_without_fallocate_tears_a_hard_linked_file_and_says_so",
     .setUp =
         [](const fs::path& f, const std::string& name) {
             MakeFile(f / name, std::string(20000, 'o'), 0644);
             fs::create_hard_link(f / name, f / "copy.txt");
         },
     .big = true,
     .fullDisk = true,
     .noFallocate = true,
     .message = "No space left on device",
     .oldKept = false,
     .expected =
         [](const Written& w) {
             return Files{{w.name, File("0644", kPartOfTheNew, 2)},
                          {"copy.txt", File("0644", kPartOfTheNew, 2)}};
         }},
    {.name = "full_disk_without_fallocate_keeps_a_plain_file",
     .setUp = [](const fs::path& f, const std::string& name) { MakeFile(f / name, kOld, 0644); },
     .big = true,
     .fullDisk = true,
     .noFallocate = true,
     .message = "No space left on device",
     .expected =
         [](const Written& w) {
             return Files{{w.name, File("0644", kOld)}};
         }},
    {.name = "dangling_link_on_a_full_disk_leaves_no_empty_target",
     .setUp =
         [](const fs::path& f, const std::string& name) {
             fs::create_directory(f / "reports");
             fs::create_symlink("reports/new.txt", f / name);
         },
     .big = true,
     .fullDisk = true,
     .message = "could not be written",
     .expected =
         [](const Written& w) {
             return Files{{w.name, "link -> reports/new.txt"}, {"reports", "folder 0755"}};
         }},
    {.name = "name_of_255_bytes_is_replaced",
     .setUp = [](const fs::path& f, const std::string& name) { MakeFile(f / name, kOld, 0640); },
     .longName = true,
     .expected =
         [](const Written& w) {
             return Files{{w.name, File("0640", w.bytes)}};
         }},
    {.name = "deleted_working_folder_is_named",
     .deleteFolder = true,
     .message = "the folder no longer exists",
     .checkRefuses = true,
     .expected = [](const Written&) { return Files{}; }},
    {.name = "folder_in_place_of_the_file_is_left_alone",
     .setUp = [](const fs::path& f, const std::string& name) { fs::create_directory(f / name); },
     .message = "Is a directory",
     .checkRefuses = true,
     .expected =
         [](const Written& w) {
             return Files{{w.name, "folder 0755"}};
         }},
};

}  // namespace file_cases

}  // namespace velmarq::testing
