#pragma once

#include "designer/outputs/record_writer.h"

namespace velmarq::designer {

// CSV: a header row, then one row per design with the entries as read, the ten results as
// numbers, PassCount, Settled, the nearest standard value and the given R3 when asked for, and
// an error column that names the fault of a row that has one.
std::unique_ptr<RecordWriter> MakeCsvWriter(const RunLayout& layout, OutputSink& sink);

}  // namespace velmarq::designer
