#include "report/report_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <system_error>

#include "report/report_text.h"
#include "report/windows1252.h"

namespace velmarq {

namespace fs = std::filesystem;

namespace {

std::string FolderOf(const fs::path& file) {
    std::error_code ignored;
    const fs::path absolute = fs::absolute(file, ignored);
    return (absolute.empty() ? file : absolute).parent_path().string();
}

std::string Describe(const fs::path& file, const std::string& reason) {
    return "The report \"" + file.filename().string() + "\" could not be written in the folder " +
           FolderOf(file) + ": " + reason + ".";
}

// The file that a write to `file` must replace: `file` itself, or the end of its link chain.
fs::path ReplacementTarget(const fs::path& file) {
    fs::path target = file;
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(target, error))) return target;
        const fs::path next = fs::read_symlink(target, error);
        if (error) throw ReportWriteError(file, error.message());
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    throw ReportWriteError(
        file, std::make_error_code(std::errc::too_many_symbolic_link_levels).message());
}

// A file beside `target` that did not exist before, opened for writing.
std::FILE* CreateTemporaryBeside(const fs::path& target, fs::path& created) {
    std::random_device entropy;
    std::uniform_int_distribution<unsigned long> digits(0, 0xFFFFFFFFul);
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".%08lx.tmp", digits(entropy));
        created = target;
        created += suffix;
        // "x": fail rather than open a file that someone else made meanwhile.
        if (std::FILE* stream = std::fopen(created.string().c_str(), "wbx")) return stream;
        if (errno != EEXIST) break;
    }
    return nullptr;
}

}  // namespace

ReportWriteError::ReportWriteError(const fs::path& file, const std::string& reason)
    : std::runtime_error(Describe(file, reason)), file_(file) {}

void WriteReportFile(std::string_view header, const EntryTexts& entries,
                     std::string_view resultsBox, const fs::path& file) {
    const std::string bytes =
        EncodeWindows1252(BuildReportText(header, entries, resultsBox) + "\r\n");
    const fs::path target = ReplacementTarget(file);

    fs::path temporary;
    std::FILE* stream = CreateTemporaryBeside(target, temporary);
    if (!stream) throw ReportWriteError(file, std::strerror(errno));

    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size() &&
                         std::fflush(stream) == 0;
    const int writeErrno = errno;
    const bool closed = std::fclose(stream) == 0;
    const int closeErrno = errno;
    std::error_code ignored;
    if (!written || !closed) {
        fs::remove(temporary, ignored);
        throw ReportWriteError(file, std::strerror(!written ? writeErrno : closeErrno));
    }

    std::error_code renameError;
    fs::rename(temporary, target, renameError);
    if (renameError) {
        fs::remove(temporary, ignored);
        throw ReportWriteError(file, renameError.message());
    }
}

}  // namespace velmarq
