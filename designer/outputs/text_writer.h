#pragma once

#include <string>

#include "designer/entries/error_units.h"
#include "designer/outputs/record_writer.h"

namespace velmarq::designer {

// Text: for one design, the window's ten result lines with '\n' line ends, then the entries
// whose units were converted, then the standard values when asked for. For a sweep or a site
// list, one such block per design under a line naming it, blocks apart by a blank line.
std::unique_ptr<RecordWriter> MakeTextWriter(const RunLayout& layout, OutputSink& sink);

// The standard-value block of one design, as the text output shows it.
std::string StandardValueText(const StandardValueReport& report);

// The block of the search for R3 from parts of one design: each option with its parts, its
// resistance and the error at each end in mV, % of the span and hPa (`scale`, the design's).
std::string R3OptionsText(const StandardValueReport& report, const StandardValueRequest& request,
                          const ErrorScale& scale);

}  // namespace velmarq::designer
