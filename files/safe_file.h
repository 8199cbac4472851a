#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

// Every file the programs write goes through here: the report, the pictures, and whatever file a
// later command adds. The bytes are made first, in memory, by whoever makes them; this only
// puts them at a name.
namespace velmarq {

// Why a file could not be written, as a reason for the user ("Permission denied"), and whether
// what the name held before is still whole.
class FileWriteError : public std::runtime_error {
  public:
    explicit FileWriteError(const std::string& reason, bool oldContentsKept = true)
        : std::runtime_error(reason), oldContentsKept_(oldContentsKept) {}
    // False when the file was being overwritten in place when the write failed: it may then
    // hold part of the new bytes and part of the old.
    bool oldContentsKept() const noexcept { return oldContentsKept_; }

  private:
    bool oldContentsKept_;
};

// Puts `bytes` into `file` with the effect of opening it for output (create or empty, write,
// close), in the safest way the file allows:
// - no file yet, or a plain file with one link: a new unnamed file in the same folder gets the
//   old one's owner, group and permission bits and the bytes, reaches the disk, and takes the
//   name in one rename; a reader sees the old file or the new one, never a mix, and a failure
//   or a kill of the program leaves the old one whole and no other name behind (the steps
//   that a kill would leave half done run in a helper process of their own);
// - a symbolic link, a named pipe, a device, a file with more than one hard link, or a file in
//   a folder that takes no new file: opened by its name and written in place, so every name of
//   the file sees the new bytes; a file that a dangling link made is removed again when the
//   write fails;
// - refused: a file the user may not write (for root: one without its owner's write bit), a
//   symbolic link that another user made in a sticky folder anyone may write to (followed only
//   when its owner is the folder's owner or the user running the program), a named pipe that
//   no program reads, and a folder that has been deleted.
// `what` names the file's contents in the reasons ("report": "the program reading from the
// named pipe closed it before the report was whole"). Throws FileWriteError; naming the file in
// a message is the caller's business (DescribeWriteFailure).
//
// The new file of the atomic replace is an unnamed one (O_TMPFILE) where the file system
// offers it, else a named one beside the target; `Named` asks for the latter everywhere, which
// is how the tests reach the second way on file systems that have the first.
enum class TemporaryFile { UnnamedWhereOffered, Named };
void WriteFileSafely(const std::filesystem::path& file, std::string_view bytes,
                     std::string_view what,
                     TemporaryFile temporary = TemporaryFile::UnnamedWhereOffered);

// Refuses, as WriteFileSafely would, a file that cannot be written as things stand: a folder
// that is missing, deleted or takes no new file, a name that is a folder, a file the user may
// not write, a link planted in a shared folder. Makes, opens and changes nothing (a named pipe
// is not opened, so its reader is not disturbed); so a pipe without a reader, a full disk or a
// name replaced in between still show only when the file is written. For a program that makes
// its bytes at length: it can say at once that they would go nowhere. Throws FileWriteError.
void CheckFileWritable(const std::filesystem::path& file);

// The reason given when the program reading a named pipe closed it before the bytes were whole.
std::string ReaderLeftReason(std::string_view what);

// The reason given when the folder of the file has been deleted.
inline constexpr const char* kFolderDeletedReason =
    "the folder no longer exists (it was deleted while the program was running)";

}  // namespace velmarq
