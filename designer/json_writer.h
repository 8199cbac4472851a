#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "designer/record_writer.h"

namespace velmarq::designer {

// JSON: one object per design (its entries as typed and as read, every value of the last pass
// by the record's own names, PassCount, Settled, the ten result lines, the standard values, and
// the error of a row that faulted). One design is written as that object, indented; a sweep or
// a site list as an array with one object on each line, streamed.
std::unique_ptr<RecordWriter> MakeJsonWriter(const RunLayout& layout, OutputSink& sink);

// The object of one design, as the JSON output holds it.
nlohmann::ordered_json DesignObject(const DesignRecord& record, const RunLayout& layout);

// Appends `value` as JSON text, with every double in its shortest round-trip form and objects
// indented by `indent` blanks a level (none: all on one line).
void AppendJson(std::string& out, const nlohmann::ordered_json& value, int indent = -1,
                int level = 0);

}  // namespace velmarq::designer
