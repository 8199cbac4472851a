#include "files/safe_file.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <random>
#include <string>
#include <system_error>

namespace velmarq {

namespace {

// The system calls below have no counterpart in std::filesystem (O_TMPFILE, linkat, a
// descriptor-relative open, fsync of a folder), so they are used directly.

[[noreturn]] void Fail(int error) { throw FileWriteError(std::generic_category().message(error)); }

constexpr const char* kNoReaderReason = "it is a named pipe that no program is reading from";
constexpr const char* kPlantedLinkReason =
    "it is a symbolic link that another user made in a folder that anyone may write to; such a "
    "link is not followed";

std::string StalledReaderReason(std::string_view what) {
    return "the program reading from the named pipe stopped taking the " + std::string(what);
}

std::string NameChangedReason(std::string_view what) {
    return "another program kept replacing it while the " + std::string(what) +
           " was being written";
}

std::string HelperLostReason(std::string_view what) {
    return "the " + std::string(what) + "'s writing process was lost";
}

constexpr int kStalledReaderMilliseconds = 10000;
// How often the name is checked again when it no longer leads to what was checked.
constexpr int kAttempts = 3;

class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    void reset(int fd) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

  private:
    int fd_;
};

// The owner and permission bits of `old` for a file that replaces it; 0 or the error. Changing
// the owner needs privilege, and a user may change the group only to one of their own:
// whatever the system refuses keeps the new file's own value. The owner first: chown clears
// set-user-ID bits. System calls only, so that a helper process may run it.
int TakeOwnerAndMode(int fd, const struct stat* old) {
    if (!old) return 0;
    if (::fchown(fd, old->st_uid, old->st_gid) != 0) {
        // Not our own file's owner: at least its group, if it is one of ours. A refusal of
        // that too is no fault: the new file then keeps the user's group.
        [[maybe_unused]] const int groupOnly = ::fchown(fd, static_cast<uid_t>(-1), old->st_gid);
    }
    return ::fchmod(fd, old->st_mode & 07777) == 0 ? 0 : errno;
}

// While it lives, a write to a pipe whose reader has gone fails with EPIPE and does not end the
// program: SIGPIPE, whose default is to end it without a word, is held back for this thread, and
// one that the write raised is taken back before it is let through again. One that was already
// waiting is left as it was.
class SigpipeHeldBack {
  public:
    SigpipeHeldBack() {
        ::sigemptyset(&sigpipe_);
        ::sigaddset(&sigpipe_, SIGPIPE);
        sigset_t pending;
        wasPending_ = ::sigpending(&pending) == 0 && ::sigismember(&pending, SIGPIPE) == 1;
        held_ = ::pthread_sigmask(SIG_BLOCK, &sigpipe_, &previous_) == 0;
    }
    ~SigpipeHeldBack() {
        if (!held_) return;
        const int savedErrno = errno;
        sigset_t pending;
        if (!wasPending_ && ::sigpending(&pending) == 0 && ::sigismember(&pending, SIGPIPE) == 1) {
            const timespec now{};
            while (::sigtimedwait(&sigpipe_, nullptr, &now) < 0 && errno == EINTR) {
            }
        }
        ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
        errno = savedErrno;
    }
    SigpipeHeldBack(const SigpipeHeldBack&) = delete;
    SigpipeHeldBack& operator=(const SigpipeHeldBack&) = delete;

  private:
    sigset_t sigpipe_{};
    sigset_t previous_{};
    bool wasPending_ = false;
    bool held_ = false;
};

// What is to be written, and what it is called in the reasons ("report").
struct Request {
    std::string_view bytes;
    std::string_view what;
    TemporaryFile temporary;
};

// Writes all of the bytes at the descriptor's position. A descriptor opened without blocking (a
// named pipe, a device) waits for room, but not for ever.
void WriteAll(int fd, const Request& request) {
    const SigpipeHeldBack sigpipe;
    const std::string_view bytes = request.bytes;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written > 0) {
            done += static_cast<std::size_t>(written);
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd ready{fd, POLLOUT, 0};
            const int polled = ::poll(&ready, 1, kStalledReaderMilliseconds);
            if (polled == 0) throw FileWriteError(StalledReaderReason(request.what));
            if (polled < 0 && errno != EINTR) Fail(errno);
        } else if (written < 0 && errno == EPIPE) {
            throw FileWriteError(ReaderLeftReason(request.what));
        } else {
            Fail(written < 0 ? errno : EIO);
        }
    }
}

void Sync(int fd) {
    if (::fsync(fd) != 0) Fail(errno);
}

// Whether the user may write the existing file `st`. The kernel's own check lets root write
// any file; for root a file without its owner's write bit counts as read-only, which is what
// the user meant by making it so.
void RequireWritable(int folder, const char* name, const struct stat& st) {
    if (::faccessat(folder, name, W_OK, AT_EACCESS) != 0) Fail(errno);
    if (::geteuid() == 0 && (st.st_mode & S_IWUSR) == 0) Fail(EACCES);
}

// The rule that protects sticky world-writable folders such as /tmp from planted links,
// applied here whatever fs.protected_symlinks says: follow a link in such a folder only when
// its owner is the folder's owner or the user running the program.
bool MayFollow(const struct stat& folder, const struct stat& link) {
    const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
    return !shared || link.st_uid == folder.st_uid || link.st_uid == ::geteuid();
}

// The process's file size limit (RLIMIT_FSIZE), checked before a regular file is written: a
// write past it raises SIGXFSZ, whose default is to end the program without a word, in the
// program or in a helper that would then leave its file behind.
void RequireWithinSizeLimit(std::size_t size) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        size > limit.rlim_cur) {
        Fail(EFBIG);
    }
}

// Room for `size` bytes, checked before the old contents are touched: the process's file size
// limit, and blocks reserved on the disk where the file system can reserve them.
void ReserveRoom(int fd, std::size_t size) {
    RequireWithinSizeLimit(size);
    if (size == 0) return;
    if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) != 0 &&
        (errno == ENOSPC || errno == EDQUOT || errno == EFBIG)) {
        Fail(errno);
    }
}

// What one try at the file came to: done, or the name no longer led to what had been checked
// (another program replaced it in between), so that it is to be looked at again.
enum class Attempt { Done, NameChanged };

// Removes the file `fd` that the dangling link `name` in `folder` made, after a failed write:
// the name the link gives, if it still leads to that very file. The link is read, not followed
// again, so that nothing but the file made here can go.
void RemoveMadeTarget(int folder, const char* name, int fd) {
    char target[4096];
    const ssize_t length = ::readlinkat(folder, name, target, sizeof target - 1);
    if (length <= 0) return;
    target[length] = '\0';
    struct stat made {};
    struct stat found {};
    if (::fstat(fd, &made) == 0 && ::fstatat(folder, target, &found, AT_SYMLINK_NOFOLLOW) == 0 &&
        made.st_dev == found.st_dev && made.st_ino == found.st_ino) {
        ::unlinkat(folder, target, 0);
    }
}

// Opens the name for output and writes it in place: the way for a link, a pipe, a device or
// a file with several names. A plain file is overwritten from its start and cut to the new
// length only once the new bytes are known to fit: a refusal before that (no room, too large,
// read-only) leaves it as it was. A failure after the first byte reports that the old contents
// are no longer whole.
//
// `checked` is what the name was found to be when it is not a symbolic link: then the name is
// opened without following a link and without creating anything, and what is opened must be
// that very file, or nothing is written. Otherwise another user could swap a pipe of their own
// for a link between the check and the open and have the program write where the link rule
// forbids. A link (`checked` null) is followed, and a dangling one creates its target, which a
// failure removes again: nothing was there before, and an empty file is no file the user had.
Attempt WriteInPlace(int folder, const char* name, const struct stat* checked,
                     const Request& request) {
    constexpr int kHow = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    Descriptor file(::openat(folder, name, kHow | (checked ? O_NOFOLLOW : 0)));
    bool made = false;
    if (!file.valid() && !checked && errno == ENOENT) {
        file.reset(::openat(folder, name, kHow | O_CREAT, 0666));
        made = file.valid();
    }
    if (!file.valid()) {
        if (checked && (errno == ELOOP || errno == ENOENT)) return Attempt::NameChanged;
        struct stat target {};
        if (errno == ENXIO && ::fstatat(folder, name, &target, 0) == 0 && S_ISFIFO(target.st_mode))
            throw FileWriteError(kNoReaderReason);
        Fail(errno);
    }
    struct stat st {};
    if (::fstat(file.get(), &st) != 0) Fail(errno);
    if (checked && (st.st_dev != checked->st_dev || st.st_ino != checked->st_ino))
        return Attempt::NameChanged;
    if (S_ISDIR(st.st_mode)) Fail(EISDIR);
    if (!S_ISREG(st.st_mode)) {
        WriteAll(file.get(), request);
        return Attempt::Done;
    }
    try {
        if (::geteuid() == 0 && (st.st_mode & S_IWUSR) == 0) Fail(EACCES);
        ReserveRoom(file.get(), request.bytes.size());
    } catch (const FileWriteError&) {
        if (made) RemoveMadeTarget(folder, name, file.get());
        throw;
    }
    try {
        WriteAll(file.get(), request);
        if (::ftruncate(file.get(), static_cast<off_t>(request.bytes.size())) != 0) Fail(errno);
        Sync(file.get());
    } catch (const FileWriteError& error) {
        if (made) {
            RemoveMadeTarget(folder, name, file.get());
            throw;
        }
        throw FileWriteError(error.what(), false);
    }
    return Attempt::Done;
}

// Names beside `name` for a new file before it takes the name: "Output.txt.1a2b3c4d.tmp". Of a
// name too long for the suffix, as much of its start as leaves room: the folder holds names of
// at most `longest` bytes.
std::array<std::string, 8> TemporaryNames(const char* name, std::size_t longest) {
    std::random_device entropy;
    std::uniform_int_distribution<unsigned long> digits(0, 0xFFFFFFFFul);
    std::array<std::string, 8> names;
    for (std::string& candidate : names) {
        char suffix[32];
        const int length = std::snprintf(suffix, sizeof suffix, ".%08lx.tmp", digits(entropy));
        candidate = name;
        const auto room = longest - static_cast<std::size_t>(length);
        if (candidate.size() > room) candidate.resize(room);
        candidate += suffix;
    }
    return names;
}

// The longest name that the folder holds.
std::size_t LongestName(int folder) {
    const long longest = ::fpathconf(folder, _PC_NAME_MAX);
    return longest > 32 ? static_cast<std::size_t>(longest) : NAME_MAX;
}

// Returned by a helper that could not reach its end: not an errno value.
constexpr int kHelperLost = 250;
// Returned when the folder takes no new file.
constexpr int kFolderTakesNoFile = 251;

// Runs `steps`, which returns 0 or an errno value, in a helper process and returns what it
// returned. The steps are those that a kill of the program between them would leave half done
// (a name behind): a `kill -9` of the program does not reach the helper, which finishes them.
// In the child of a program that may run threads, `steps` may make system calls only: no
// allocation, no lock, no exception, nothing that a destructor would undo.
//
// The helper starts with every signal held back (a Ctrl+C or a hang-up sent to the whole
// process group does not stop it half way; only SIGKILL can), and it hands its result back
// through a pipe rather than its exit status, which is lost when the program ignores SIGCHLD
// (children are then reaped by the system) or something else reaps it. Where no process can
// be started (a process limit, no memory for one), the steps run in the program itself.
template <class Steps>
int InHelper(Steps steps) {
    int channel[2];
    if (::pipe2(channel, O_CLOEXEC) != 0) return steps();
    sigset_t all;
    sigset_t previous;
    ::sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &previous);
    const pid_t helper = ::fork();
    if (helper == 0) {
        const int result = steps();
        [[maybe_unused]] const ssize_t sent = ::write(channel[1], &result, sizeof result);
        ::_exit(0);
    }
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    ::close(channel[1]);
    if (helper < 0) {
        ::close(channel[0]);
        return steps();
    }
    int result = 0;
    ssize_t got = 0;
    do {
        got = ::read(channel[0], &result, sizeof result);
    } while (got < 0 && errno == EINTR);
    ::close(channel[0]);
    while (::waitpid(helper, nullptr, 0) < 0 && errno == EINTR) {
    }
    return got == static_cast<ssize_t>(sizeof result) ? result : kHelperLost;
}

// Gives the unnamed file `fd` the name `name`, replacing what the name holds. Linux offers no
// call that links an unnamed file over an existing name, so the helper links it to a fresh name
// and renames that over the old one. Returns 0 or the error.
int LinkOver(int folder, int fd, const char* name) {
    const std::string source = "/proc/self/fd/" + std::to_string(fd);
    const std::array<std::string, 8> candidates = TemporaryNames(name, LongestName(folder));
    const int result = InHelper([&] {
        for (const std::string& candidate : candidates) {
            if (::linkat(AT_FDCWD, source.c_str(), folder, candidate.c_str(), AT_SYMLINK_FOLLOW) ==
                0) {
                if (::renameat(folder, candidate.c_str(), folder, name) == 0) return 0;
                const int error = errno;
                ::unlinkat(folder, candidate.c_str(), 0);
                return error;
            }
            if (errno != EEXIST) return errno;
        }
        return EEXIST;
    });
    if (result != kHelperLost) return result;
    // The name tells whether the helper got the file there.
    struct stat named {};
    struct stat ours {};
    const bool there = ::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                       ::fstat(fd, &ours) == 0 && named.st_ino == ours.st_ino &&
                       named.st_dev == ours.st_dev;
    return there ? 0 : EIO;
}

// Makes the new regular file `fd` whole: `bytes` from its start, then the owner and mode of
// `old` (a write clears the set-user-ID and set-group-ID bits, so they are set after the last
// one), then all of it to the disk; 0 or the error. System calls only, so that a helper process
// may run it.
int FillAndSync(int fd, std::string_view bytes, const struct stat* old) {
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return written < 0 ? errno : EIO;
        done += static_cast<std::size_t>(written);
    }
    if (const int error = TakeOwnerAndMode(fd, old); error != 0) return error;
    return ::fsync(fd) == 0 ? 0 : errno;
}

// Where the file system has no unnamed files: a named file beside the target, written and
// renamed over it by a helper from start to end, so that a kill of the program leaves no name
// behind either. Returns false when the folder takes no new file.
bool ReplaceThroughNamedFile(int folder, const char* name, const struct stat* old,
                             const Request& request) {
    const std::array<std::string, 8> candidates = TemporaryNames(name, LongestName(folder));
    const std::string_view bytes = request.bytes;
    const int result = InHelper([&] {
        for (const std::string& candidate : candidates) {
            const int fd = ::openat(folder, candidate.c_str(),
                                    O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, old ? 0600 : 0666);
            if (fd < 0 && errno == EEXIST) continue;
            if (fd < 0) {
                const bool refused = errno == EACCES || errno == EPERM || errno == EROFS;
                return old && refused ? kFolderTakesNoFile : errno;
            }
            int error = FillAndSync(fd, bytes, old);
            if (::close(fd) != 0 && error == 0) error = errno;
            if (error == 0 && ::renameat(folder, candidate.c_str(), folder, name) != 0)
                error = errno;
            if (error != 0) ::unlinkat(folder, candidate.c_str(), 0);
            return error;
        }
        return EEXIST;
    });
    if (result == kFolderTakesNoFile) return false;
    if (result == kHelperLost) throw FileWriteError(HelperLostReason(request.what));
    if (result != 0) Fail(result);
    Sync(folder);
    return true;
}

// The atomic replace, for no file yet or a plain file with one link. Returns false when the
// folder takes no new file, so that an existing file is written in place instead.
bool ReplaceAtomically(int folder, const char* name, const struct stat* old,
                       const Request& request) {
    RequireWithinSizeLimit(request.bytes.size());
    if (request.temporary == TemporaryFile::Named)
        return ReplaceThroughNamedFile(folder, name, old, request);
    const Descriptor file(
        ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, old ? 0600 : 0666));
    if (!file.valid()) {
        if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)
            return ReplaceThroughNamedFile(folder, name, old, request);
        if (old && (errno == EACCES || errno == EPERM || errno == EROFS)) return false;
        Fail(errno);
    }
    if (::access("/proc/self/fd", F_OK) != 0)
        return ReplaceThroughNamedFile(folder, name, old, request);
    if (const int error = FillAndSync(file.get(), request.bytes, old); error != 0) Fail(error);

    int error = 0;
    if (!old) {
        // No file to replace: the unnamed file takes the name in one call, unless another
        // writer got there first.
        const std::string source = "/proc/self/fd/" + std::to_string(file.get());
        error =
            ::linkat(AT_FDCWD, source.c_str(), folder, name, AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
    }
    if (old || error == EEXIST) error = LinkOver(folder, file.get(), name);
    if (error != 0) Fail(error);
    Sync(folder);
    return true;
}

// One try: looks at what the name is and writes the file the way that suits it.
Attempt WriteOnce(int folder, const struct stat& folderStat, const char* name,
                  const Request& request) {
    struct stat old {};
    if (::fstatat(folder, name, &old, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT) Fail(errno);
        ReplaceAtomically(folder, name, nullptr, request);
        return Attempt::Done;
    }
    if (S_ISDIR(old.st_mode)) Fail(EISDIR);
    if (S_ISLNK(old.st_mode)) {
        if (!MayFollow(folderStat, old)) throw FileWriteError(kPlantedLinkReason);
        return WriteInPlace(folder, name, nullptr, request);
    }
    if (!S_ISREG(old.st_mode) || old.st_nlink > 1) return WriteInPlace(folder, name, &old, request);
    RequireWritable(folder, name, old);
    if (ReplaceAtomically(folder, name, &old, request)) return Attempt::Done;
    return WriteInPlace(folder, name, &old, request);
}

// The folder of `file`, opened, and what it is; its file name beside. The folder must still
// exist: a deleted current folder still opens, but takes no file.
struct Folder {
    explicit Folder(const std::filesystem::path& file)
        : name(file.filename().string()), fd(Open(file)) {
        if (::fstat(fd.get(), &info) != 0) Fail(errno);
        if (info.st_nlink == 0) throw FileWriteError(kFolderDeletedReason);
    }

    std::string name;
    Descriptor fd;
    struct stat info {};

  private:
    static int Open(const std::filesystem::path& file) {
        const std::filesystem::path parent = file.parent_path();
        const std::string folderName = parent.empty() ? std::string(".") : parent.string();
        const int fd = ::open(folderName.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT && parent.empty()) throw FileWriteError(kFolderDeletedReason);
        if (fd < 0) Fail(errno);
        return fd;
    }
};

}  // namespace

std::string ReaderLeftReason(std::string_view what) {
    return "the program reading from the named pipe closed it before the " + std::string(what) +
           " was whole";
}

void WriteFileSafely(const std::filesystem::path& file, std::string_view bytes,
                     std::string_view what, TemporaryFile temporary) {
    const Folder folder(file);
    const Request request{bytes, what, temporary};
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (WriteOnce(folder.fd.get(), folder.info, folder.name.c_str(), request) == Attempt::Done)
            return;
    }
    throw FileWriteError(NameChangedReason(what));
}

void CheckFileWritable(const std::filesystem::path& file) {
    const Folder folder(file);
    const char* name = folder.name.c_str();
    struct stat st {};
    if (::fstatat(folder.fd.get(), name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT) Fail(errno);
        // A new file: the folder must take one.
        if (::faccessat(folder.fd.get(), ".", W_OK | X_OK, AT_EACCESS) != 0) Fail(errno);
        return;
    }
    if (S_ISDIR(st.st_mode)) Fail(EISDIR);
    if (S_ISLNK(st.st_mode)) {
        if (!MayFollow(folder.info, st)) throw FileWriteError(kPlantedLinkReason);
        // What the link leads to; a dangling link makes its target when written.
        if (::fstatat(folder.fd.get(), name, &st, 0) != 0) {
            if (errno == ENOENT) return;
            Fail(errno);
        }
        if (S_ISDIR(st.st_mode)) Fail(EISDIR);
        if (::faccessat(folder.fd.get(), name, W_OK, AT_EACCESS) != 0) Fail(errno);
        if (S_ISREG(st.st_mode) && ::geteuid() == 0 && (st.st_mode & S_IWUSR) == 0) Fail(EACCES);
        return;
    }
    RequireWritable(folder.fd.get(), name, st);
}

}  // namespace velmarq
