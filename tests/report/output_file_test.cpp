// What a report leaves on disk, case by case (tests/common/file_cases.h): each case in a folder
// of its own, the writer run in a child process, as root or as an unprivileged user, and the
// whole folder compared afterwards, byte for byte and mode for mode.
#include "report/output_file.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "core/entry_texts.h"
#include "report/report_file.h"
#include "tests/common/file_cases.h"
#include "tests/report/report_test_support.h"

namespace velmarq {
namespace {

using namespace testing::file_cases;
using testing::ReportBytes;

const std::string kBigBody(200000, 'x');  // more than the small disk holds

// The report's writer as the window calls it, or the named temporary file's way, which the
// window never asks for, with the window's message.
testing::file_cases::Outcome WriteReport(const std::string& name, bool big,
                                         TemporaryFile temporary) {
    try {
        if (temporary == TemporaryFile::UnnamedWhereOffered) {
            WriteReportFile("", InitialEntryTexts(), big ? kBigBody : "", name);
        } else {
            try {
                WriteOutputFile(name, ReportBytes(big ? kBigBody : ""), temporary);
            } catch (const OutputFileError& error) {
                throw ReportWriteError(name, error.what(), error.oldContentsKept());
            }
        }
    } catch (const ReportWriteError& error) {
        return {Said(error.what()), error.oldReportKept()};
    }
    return {};
}

std::string CheckReport(const std::string& name) {
    try {
        CheckFileWritable(name);
    } catch (const FileWriteError& error) {
        return Said(ReportWriteError(name, error.what()).what());
    }
    return "";
}

// Each case both ways of making the new file: unnamed where the file system offers it (here),
// and named.
class OutputFileCases : public FileCaseTest<std::tuple<FileCase, TemporaryFile>> {};

TEST_P(OutputFileCases, LeaveTheFolderAsTheSystemsRulesAllow) {
    const TemporaryFile temporary = std::get<1>(GetParam());
    Run({kReportFileName, ReportBytes(""), ReportBytes(kBigBody)},
        {CheckReport, [temporary](const std::string& name, bool big) {
             return WriteReport(name, big, temporary);
         }});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutputFileCases,
    ::testing::Combine(::testing::ValuesIn(kFileCases),
                       ::testing::Values(TemporaryFile::UnnamedWhereOffered, TemporaryFile::Named)),
    [](const ::testing::TestParamInfo<std::tuple<FileCase, TemporaryFile>>& row) {
        return std::string(std::get<0>(row.param).name) +
               (std::get<1>(row.param) == TemporaryFile::Named ? "_named" : "");
    });

}  // namespace
}  // namespace velmarq
