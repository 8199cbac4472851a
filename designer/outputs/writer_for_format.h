#pragma once

#include <memory>

#include "designer/outputs/output_sink.h"
#include "designer/outputs/record_writer.h"

namespace velmarq::designer {

// The writer of `format` (text_writer.h, json_writer.h, csv_writer.h) for the rows of a run laid
// out as `layout`, onto `sink`: the one place that knows every format's writer.
std::unique_ptr<RecordWriter> MakeRecordWriter(OutputFormat format, const RunLayout& layout,
                                               OutputSink& sink);

}  // namespace velmarq::designer
