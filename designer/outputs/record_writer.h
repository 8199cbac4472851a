#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "core/edition.h"
#include "designer/entries/entry_units.h"
#include "designer/outputs/output_sink.h"
#include "designer/record/design_record.h"

namespace velmarq::designer {

// JSON Lines (JsonLines) is the JSON's objects, one design a line and nothing around them.
enum class OutputFormat { Text, Json, JsonLines, Csv };
// "text", "json", "jsonl", "csv"
std::optional<OutputFormat> OutputFormatFromName(std::string_view name);

// What every row of a run shares, for the writers' headers and layout.
struct RunLayout {
    Edition edition = kEditions[0];
    bool siteList = false;  // rows carry their site and line
    bool single = false;    // one design from the command line, not a sweep or a list
    DesignRequest request;
    UnitSystem units = UnitSystem::Us;  // of the entries' numbers and echoes
    // With --share-values, the run's sharing, which each row's columns tell of (CSV).
    const SharedValues* shared = nullptr;
};

// Writes the designs of a run in one format: Begin, then Write for each design in order, then
// End. Rows go out as they come; a writer keeps nothing of a row once it is written.
class RecordWriter {
  public:
    virtual ~RecordWriter() = default;
    virtual void Begin() {}
    virtual void Write(const DesignRecord& record) = 0;
    virtual void End() {}
    // Whether the rows need the window's results text built.
    virtual bool NeedsResultsText() const { return true; }
    // Whether the rows need the series' values below and above the nearest, besides the nearest.
    virtual bool NeedsNeighbours() const { return true; }
};

}  // namespace velmarq::designer
