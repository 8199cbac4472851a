/*
 * Maps an output format's name to its OutputFormat by exact, case-sensitive comparison; a name
 * that matches none gives nullopt.
 */
#include "designer/outputs/record_writer.h"

namespace velmarq::designer {

std::optional<OutputFormat> OutputFormatFromName(std::string_view name) {
    if (name == "text") return OutputFormat::Text;
    if (name == "json") return OutputFormat::Json;
    if (name == "jsonl") return OutputFormat::JsonLines;
    if (name == "csv") return OutputFormat::Csv;
    return std::nullopt;
}

}  // namespace velmarq::designer
