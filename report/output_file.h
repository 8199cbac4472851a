#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace velmarq {

// Why a file could not be written, as a reason for the user ("Permission denied").
class OutputFileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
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
//   the file sees the new bytes;
// - refused: a file the user may not write (for root: one without its owner's write bit), a
//   symbolic link that another user made in a sticky folder anyone may write to (followed only
//   when its owner is the folder's owner or the user running the program), a named pipe that
//   no program reads, and a folder that has been deleted.
// Throws OutputFileError; naming the file in a message is the caller's business.
//
// The new file of the atomic replace is an unnamed one (O_TMPFILE) where the file system
// offers it, else a named one beside the target; `Named` asks for the latter everywhere, which
// is how the tests reach the second way on file systems that have the first.
enum class TemporaryFile { UnnamedWhereOffered, Named };
void WriteOutputFile(const std::filesystem::path& file, std::string_view bytes,
                     TemporaryFile temporary = TemporaryFile::UnnamedWhereOffered);

// The reason given when the folder of the file has been deleted.
inline constexpr const char* kFolderDeletedReason =
    "the folder no longer exists (it was deleted while the program was running)";

// The reason given when the program reading a named pipe closed it before the report was whole.
inline constexpr const char* kReaderLeftReason =
    "the program reading from the named pipe closed it before the report was whole";

}  // namespace velmarq
