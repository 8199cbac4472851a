/*
 * Builds the report in memory, then hands its bytes to the shared file writer and rethrows that
 * writer's failure as a ReportWriteError.
 */
#include "report/report_file.h"

#include <string_view>

#include "files/write_failure.h"
#include "report/output_file.h"
#include "report/report_text.h"
#include "report/windows1252.h"

namespace velmarq {

namespace fs = std::filesystem;

ReportWriteError::ReportWriteError(const fs::path& file, const std::string& reason,
                                   bool oldReportKept)
    : std::runtime_error(DescribeWriteFailure(kReportContents, file, reason)),
      file_(file),
      oldReportKept_(oldReportKept) {}

void WriteReportFile(std::string_view header, const EntryTexts& entries,
                     std::string_view resultsBox, const fs::path& file) {
    // The bytes are complete before the file is touched, so running out of memory here leaves the
    // old report alone.
    const std::string bytes =
        EncodeWindows1252(BuildReportText(header, entries, resultsBox) + "\r\n");
    try {
        WriteOutputFile(file, bytes);
    } catch (const OutputFileError& error) {
        // Pass the flag explicitly: the parameter defaults to true, which would be wrong after a
        // torn in-place write.
        throw ReportWriteError(file, error.what(), error.oldContentsKept());
    }
}

}  // namespace velmarq
