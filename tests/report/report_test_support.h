#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/entry_texts.h"
#include "report/report_text.h"
#include "report/windows1252.h"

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
