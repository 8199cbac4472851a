#pragma once

#include <string>

#include "designer/record_writer.h"

namespace velmarq::designer {

// Text: for one design, the window's ten result lines with '\n' line ends, then the entries
// whose units were converted, then the standard values when asked for. For a sweep or a site
// list, one such block per design under a line naming it, blocks apart by a blank line.
std::unique_ptr<RecordWriter> MakeTextWriter(const RunLayout& layout, OutputSink& sink);

// The standard-value block of one design, as the text output shows it.
std::string StandardValueText(const StandardValueReport& report);

}  // namespace velmarq::designer
