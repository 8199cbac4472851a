#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>

#include "core/entry_texts.h"
#include "report/output_file.h"
#include "report/report_text.h"
#include "report/windows1252.h"

namespace velmarq {

// How a test names the writer's way with its new file: "named temporary file".
inline void PrintTo(TemporaryFile temporary, std::ostream* os) {
    *os << (temporary == TemporaryFile::Named ? "named" : "unnamed") << " temporary file";
}

}  // namespace velmarq

namespace velmarq::testing {

// The bytes of a report with no header, the initial entries and `body` in the results box.
inline std::string ReportBytes(const std::string& body) {
    return EncodeWindows1252(BuildReportText("", InitialEntryTexts(), body) + "\r\n");
}

inline std::string ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace velmarq::testing
