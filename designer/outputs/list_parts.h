#pragma once

#include <string>

#include "core/board.h"
#include "core/edition.h"
#include "designer/outputs/record_writer.h"
#include "designer/tolerance/tolerance_report.h"

namespace velmarq::designer {

// What --list-parts prints for one design's board, in the format asked for: the text table
// (tolerance_text.h); JSON, an array of {"Part", "Nominal", "Unit", "Tolerance",
// "ToleranceUnit", "Description"}, the tolerance in ToleranceUnit ("%" or "mV"); CSV, the same
// but the description as columns.
std::string PartsListOutput(OutputFormat format, const TolerancedBoard& board, const Bench& bench,
                            const BoardDescription& description, Edition edition);

}  // namespace velmarq::designer
