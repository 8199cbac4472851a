#pragma once

#include "designer/outputs/json_text.h"
#include "designer/outputs/output_columns.h"
#include "designer/outputs/record_writer.h"

namespace velmarq::designer {

// JSON: one object per design (its entries as typed and as read, every value of the last pass
// by the record's own names, PassCount, Settled, the ten result lines, the standard values, and
// the error of a row that faulted), its values as output_columns.h declares them. One design is
// written as that object, indented; a sweep or a site list as an array with one object on each
// line, streamed. Each object is written straight into the output (json_text.h).
std::unique_ptr<RecordWriter> MakeJsonWriter(const RunLayout& layout, OutputSink& sink);

// JSON Lines: the same object of each design on a line of its own, one design included, with no
// array around them, so that a reader takes each design as it comes.
std::unique_ptr<RecordWriter> MakeJsonLinesWriter(const RunLayout& layout, OutputSink& sink);

}  // namespace velmarq::designer
