/*
 * Turns an output format into the writer that produces it, handing the same layout and sink on to
 * whichever factory is chosen.
 */
#include "designer/outputs/writer_for_format.h"

#include "designer/outputs/csv_writer.h"
#include "designer/outputs/json_writer.h"
#include "designer/outputs/text_writer.h"

namespace velmarq::designer {

std::unique_ptr<RecordWriter> MakeRecordWriter(OutputFormat format, const RunLayout& layout,
                                               OutputSink& sink) {
    switch (format) {
        case OutputFormat::Text:
            return MakeTextWriter(layout, sink);
        case OutputFormat::Json:
            return MakeJsonWriter(layout, sink);
        case OutputFormat::JsonLines:
            return MakeJsonLinesWriter(layout, sink);
        case OutputFormat::Csv:
            return MakeCsvWriter(layout, sink);
    }
    // Reached only when `format` is none of the four cases; the caller then gets a null pointer.
    return nullptr;
}

}  // namespace velmarq::designer
