#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "files/safe_file.h"

// The report's file: written as every file is (files/safe_file.h), with "the report" in its
// reasons.
namespace velmarq {

using OutputFileError = FileWriteError;

inline constexpr const char* kReportContents = "report";

inline void WriteOutputFile(const std::filesystem::path& file, std::string_view bytes,
                            TemporaryFile temporary = TemporaryFile::UnnamedWhereOffered) {
    WriteFileSafely(file, bytes, kReportContents, temporary);
}

// The reason given when the program reading a named pipe closed it before the report was whole.
inline const std::string kReaderLeftReason = ReaderLeftReason(kReportContents);

}  // namespace velmarq
