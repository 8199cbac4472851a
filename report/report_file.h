#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/entry_texts.h"

namespace velmarq {

inline constexpr const char* kReportFileName = "Output.txt";

// A report that could not be written. The message names the file, its folder and the reason
// the system gave.
class ReportWriteError : public std::runtime_error {
  public:
    ReportWriteError(const std::filesystem::path& file, const std::string& reason,
                     bool oldReportKept = true);
    const std::filesystem::path& file() const noexcept { return file_; }
    // False when the file was being overwritten in place (a link, a file with several names)
    // when the write failed: it may then hold part of the new report and part of the old.
    bool oldReportKept() const noexcept { return oldReportKept_; }

  private:
    std::filesystem::path file_;
    bool oldReportKept_;
};

// Writes the report (BuildReportText, then one CR LF) in Windows-1252 to `file`, by default
// "Output.txt" in the current folder, as WriteFileSafely does: an ordinary file is replaced in
// one rename, so a failed write or a kill leaves the previous report whole and no stray file
// behind; a symbolic link, a named pipe, a device or a file with several names is written in
// place, so the link and every name are kept. Throws ReportWriteError.
void WriteReportFile(std::string_view header, const EntryTexts& entries,
                     std::string_view resultsBox,
                     const std::filesystem::path& file = kReportFileName);

}  // namespace velmarq
