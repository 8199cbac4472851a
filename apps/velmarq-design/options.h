#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "core/edition.h"
#include "core/entry_texts.h"
#include "designer/record_writer.h"
#include "designer/standard_value_report.h"

namespace velmarq::design_cli {

inline constexpr const char* kProgram = "velmarq-design";

inline constexpr int kExitOk = 0;
inline constexpr int kExitFault = 1;  // a design faulted
inline constexpr int kExitUsage = 2;  // the command could not be run as asked

// The command line as parsed, before the run.
struct Options {
    std::string edition;
    EntryTexts typed = InitialEntryTexts();
    std::string format = "text";
    std::string sites;
    std::string series;
    std::string r3;
    std::string plot;
};

// The options, their help and the checks that need nothing but their own text.
void DescribeOptions(CLI::App& app, Options& options);

// Throws CLI::ValidationError naming the first word on the command line that no option took.
void ReportUnknown(const CLI::App& app);

// What the run needs from `options`, checked: the edition, the format and the standard values.
// Throws CLI::ValidationError with a message for the user.
struct Checked {
    Edition edition = kEditions[0];
    designer::OutputFormat format = designer::OutputFormat::Text;
    designer::StandardValueRequest standard;
};
Checked CheckOptions(const Options& options);

// Prints "velmarq-design: MESSAGE" and the pointer to --help on stderr; returns kExitUsage.
int UsageError(std::string_view message);

}  // namespace velmarq::design_cli
