#include "files/write_failure.h"

#include <unistd.h>

#include <system_error>

#include "core/shown_text.h"

namespace velmarq {

namespace fs = std::filesystem;

namespace {

// The folder's name as the system knew it, also when it has been deleted: the kernel still
// names the current folder then, with " (deleted)" after it.
std::string FolderOf(const fs::path& file) {
    std::error_code error;
    const fs::path absolute = fs::absolute(file, error);
    if (!error && !absolute.empty()) return absolute.parent_path().string();
    if (file.has_parent_path() && file.is_absolute()) return file.parent_path().string();
    char buffer[4096];
    const ssize_t length = ::readlink("/proc/self/cwd", buffer, sizeof buffer);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof buffer) {
        return "the program's current folder";
    }
    std::string folder(buffer, static_cast<std::size_t>(length));
    constexpr std::string_view kDeleted = " (deleted)";
    if (folder.size() > kDeleted.size() &&
        folder.compare(folder.size() - kDeleted.size(), kDeleted.size(), kDeleted) == 0) {
        folder.resize(folder.size() - kDeleted.size());
    }
    return (fs::path(folder) / file).parent_path().string();
}

}  // namespace

std::string DescribeWriteFailure(std::string_view what, const fs::path& file,
                                 const std::string& reason) {
    // Names from outside: shown whole, but nothing in them may hide or reorder the message.
    return "The " + std::string(what) + " \"" + ShownText(file.filename().string(), kShowAll) +
           "\" could not be written in the folder " + ShownText(FolderOf(file), kShowAll) + ": " +
           reason + ".";
}

std::string TornFileNotice(std::string_view what) {
    return "The file was being overwritten in place, so it may now hold part of the new " +
           std::string(what) + " and part of what it held before.";
}

}  // namespace velmarq
