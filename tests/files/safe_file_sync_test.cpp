// The safe writer's trips to the disk, seen through fsync itself. This test program defines
// fsync, so that the writer's calls reach it in place of the C library's (a seam at link time,
// nothing in the writer for it): each call is logged in memory shared with the writer's helper
// processes, with what the file's name led to at that moment, and a call can be made to fail.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <system_error>
#include <tuple>

#include "files/safe_file.h"

namespace {

struct SyncCall {
    dev_t device;
    ino_t inode;
    bool folder;
    off_t size;
    ino_t named;  // what the watched name led to at the call, 0 for nothing
};

constexpr int kMostCalls = 64;

struct SyncLog {
    std::atomic<int> count;
    SyncCall calls[kMostCalls];
    int failFiles;    // the errno that a sync of a file fails with, 0 to pass it on
    int failFolders;  // the same for a folder
    char watched[4096];
};

// Shared with every process forked after its first call, which the test makes before writing.
SyncLog& Log() {
    static auto* const log = static_cast<SyncLog*>(::mmap(
        nullptr, sizeof(SyncLog), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    return *log;
}

}  // namespace

extern "C" int fsync(int fd) {
    SyncLog& log = Log();
    struct stat st {};
    ::fstat(fd, &st);
    struct stat named {};
    const bool found = log.watched[0] != '\0' && ::lstat(log.watched, &named) == 0;
    const int at = log.count.fetch_add(1);
    if (at < kMostCalls) {
        log.calls[at] = {st.st_dev, st.st_ino, S_ISDIR(st.st_mode), st.st_size,
                         found ? named.st_ino : 0};
    }
    const int fail = S_ISDIR(st.st_mode) ? log.failFolders : log.failFiles;
    if (fail != 0) {
        errno = fail;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

namespace velmarq {
namespace {

namespace fs = std::filesystem;

const std::string kOld = "old report\r\n";
const std::string kNew = "Elev = 0\r\nLoBaro = 28\r\n";

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every name in the folder with its bytes.
std::map<std::string, std::string> Contents(const fs::path& folder) {
    std::map<std::string, std::string> found;
    for (const auto& item : fs::directory_iterator(folder))
        found[item.path().filename().string()] = ReadAll(item.path());
    return found;
}

enum class Before { NoFile, AFile };

struct SyncCase {
    Before before;
    TemporaryFile temporary;
};

void PrintTo(const SyncCase& c, std::ostream* os) {
    *os << (c.before == Before::NoFile ? "no file yet" : "a file replaced") << ", "
        << (c.temporary == TemporaryFile::Named ? "named" : "unnamed") << " temporary file";
}

class SafeFileSync : public ::testing::TestWithParam<SyncCase> {
  protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("velmarq-sync-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        file_ = folder_ / "Output.txt";
        if (GetParam().before == Before::AFile) std::ofstream(file_, std::ios::binary) << kOld;
        SyncLog& log = Log();
        ASSERT_NE(&log, MAP_FAILED);
        log.count = 0;
        log.failFiles = log.failFolders = 0;
        std::strncpy(log.watched, file_.c_str(), sizeof log.watched - 1);
    }
    void TearDown() override {
        Log().watched[0] = '\0';
        Log().failFiles = Log().failFolders = 0;
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    // What WriteFileSafely said: "" when it wrote.
    std::string Write() const {
        try {
            WriteFileSafely(file_, kNew, "report", GetParam().temporary);
        } catch (const FileWriteError& error) {
            return error.what();
        }
        return "";
    }

    std::map<std::string, std::string> Expected() const {
        if (GetParam().before == Before::NoFile) return {};
        return {{"Output.txt", kOld}};
    }

    fs::path folder_;
    fs::path file_;
};

TEST_P(SafeFileSync, TheNewBytesReachTheDiskBeforeTheRenameAndTheFolderAfterIt) {
    ASSERT_EQ(Write(), "");
    struct stat named {};
    struct stat folder {};
    ASSERT_EQ(::stat(file_.c_str(), &named), 0);
    ASSERT_EQ(::stat(folder_.c_str(), &folder), 0);
    const SyncLog& log = Log();
    int fileSynced = -1;
    int folderSynced = -1;
    for (int i = 0; i < std::min(log.count.load(), kMostCalls); ++i) {
        const SyncCall& call = log.calls[i];
        if (!call.folder && call.device == named.st_dev && call.inode == named.st_ino &&
            call.size == static_cast<off_t>(kNew.size()) && call.named != named.st_ino &&
            fileSynced < 0) {
            fileSynced = i;
        }
        if (call.folder && call.device == folder.st_dev && call.inode == folder.st_ino &&
            call.named == named.st_ino && fileSynced >= 0) {
            folderSynced = i;
        }
    }
    EXPECT_GE(fileSynced, 0) << "the new file, whole, was not synced before it took the name";
    EXPECT_GT(folderSynced, fileSynced) << "the folder was not synced after the rename";
    EXPECT_EQ(ReadAll(file_), kNew);
}

TEST_P(SafeFileSync, AFileSyncThatFailsLeavesTheFolderAsItWas) {
    Log().failFiles = EIO;
    EXPECT_EQ(Write(), std::generic_category().message(EIO));
    EXPECT_EQ(Contents(folder_), Expected()) << "the old file whole, and no other name";
}

TEST_P(SafeFileSync, AFolderSyncThatFailsIsReported) {
    Log().failFolders = EIO;
    EXPECT_EQ(Write(), std::generic_category().message(EIO));
    // The rename is done by then: the name holds the new bytes, and no other name is left.
    EXPECT_EQ(Contents(folder_), (std::map<std::string, std::string>{{"Output.txt", kNew}}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SafeFileSync,
    ::testing::Values(SyncCase{Before::NoFile, TemporaryFile::UnnamedWhereOffered},
                      SyncCase{Before::NoFile, TemporaryFile::Named},
                      SyncCase{Before::AFile, TemporaryFile::UnnamedWhereOffered},
                      SyncCase{Before::AFile, TemporaryFile::Named}),
    [](const ::testing::TestParamInfo<SyncCase>& row) {
        return std::string(row.param.before == Before::NoFile ? "no_file_yet" : "replacing") +
               (row.param.temporary == TemporaryFile::Named ? "_named" : "_unnamed");
    });

// A file with a second name is written in place: its new bytes reach the disk all the same.
TEST(SafeFileSyncInPlace, AFileWithTwoNamesIsSyncedWhole) {
    const fs::path folder =
        fs::temp_directory_path() / ("velmarq-sync-" + std::to_string(::getpid()) + "-in-place");
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path file = folder / "Output.txt";
    std::ofstream(file, std::ios::binary) << std::string(500, 'o');
    fs::create_hard_link(file, folder / "copy.txt");
    SyncLog& log = Log();
    log.count = 0;
    log.watched[0] = '\0';
    WriteFileSafely(file, kNew, "report");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    bool synced = false;
    for (int i = 0; i < std::min(log.count.load(), kMostCalls); ++i) {
        const SyncCall& call = log.calls[i];
        synced = synced || (!call.folder && call.inode == st.st_ino &&
                            call.size == static_cast<off_t>(kNew.size()));
    }
    EXPECT_TRUE(synced) << "the file's new bytes, cut to their length, were not synced";
    EXPECT_EQ(ReadAll(folder / "copy.txt"), kNew);
    fs::remove_all(folder);
}

}  // namespace
}  // namespace velmarq
