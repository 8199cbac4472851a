/*
 * Turns a format's name into an OutputFormat, and that into the writer for a run's layout and
 * sink.
 */
#include "designer/record_writer.h"

#include "designer/csv_writer.h"
#include "designer/json_writer.h"
#include "designer/text_writer.h"

namespace velmarq::designer {

// The match is exact: "JSON" or an empty name gives nullopt.
std::optional<OutputFormat> OutputFormatFromName(std::string_view name) {
    if (name == "text") return OutputFormat::Text;
    if (name == "json") return OutputFormat::Json;
    if (name == "csv") return OutputFormat::Csv;
    return std::nullopt;
}

std::unique_ptr<RecordWriter> MakeRecordWriter(OutputFormat format, const RunLayout& layout,
                                               OutputSink& sink) {
    switch (format) {
        case OutputFormat::Text:
            return MakeTextWriter(layout, sink);
        case OutputFormat::Json:
            return MakeJsonWriter(layout, sink);
        case OutputFormat::Csv:
            return MakeCsvWriter(layout, sink);
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return nullptr;
}

}  // namespace velmarq::designer
