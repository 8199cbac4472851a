#include "designer/outputs/json_writer.h"

#include <algorithm>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "core/component_values.h"
#include "designer/entries/error_units.h"
#include "designer/outputs/calibration_columns.h"
#include "designer/outputs/json_text.h"
#include "designer/outputs/json_value.h"
#include "designer/outputs/output_columns.h"
#include "designer/outputs/tolerance_json.h"
#include "designer/outputs/trimmer_columns.h"

namespace velmarq::designer {

namespace {

using Layout = JsonText::Layout;

// Every name that becomes a key goes out as it is (JsonText::Key).
template <class Column, std::size_t N>
consteval bool NamesArePlain(const Column (&columns)[N]) {
    return std::ranges::all_of(columns, [](const Column& c) { return IsPlainJsonKey(c.name); });
}
static_assert(NamesArePlain(kSiteColumns) && NamesArePlain(kSensorColumns) &&
                  NamesArePlain(kComponentColumns) && NamesArePlain(kPassColumns) &&
                  NamesArePlain(kRunColumns) && NamesArePlain(kCandidateColumns) &&
                  NamesArePlain(kCalibrationColumns) && NamesArePlain(kSelectOnTestColumns) &&
                  NamesArePlain(kOptionColumns) && NamesArePlain(kTrimmerColumns) &&
                  std::ranges::all_of(kEntryFields,
                                      [](const EntryField& f) { return IsPlainJsonKey(f.label); }),
              "a name that needs escaping as a JSON key");

// The member of `column` under its name, when `source` has it.
template <class Source>
void WriteMember(JsonText& json, const OutputColumn<Source>& column, const Source& source) {
    if (column.count > 1) {
        // An array with no first value is left out, as a single value that is none is.
        if (std::holds_alternative<std::monostate>(column.read(source, 0))) return;
        json.Key(column.name);
        json.BeginArray(Layout::Numbers);
        for (std::size_t i = 0; i < column.count; ++i)
            WriteOutputValue(json, column.read(source, i));
        json.EndArray();
        return;
    }
    const OutputValue value = column.read(source, 0);
    if (std::holds_alternative<std::monostate>(value)) return;
    json.Key(column.name);
    WriteOutputValue(json, value);
}

// The members of `columns` that `source` has, each under its name.
template <class Source, std::size_t N>
void WriteMembers(JsonText& json, const OutputColumn<Source> (&columns)[N], const Source& source) {
    for (const OutputColumn<Source>& column : columns) WriteMember(json, column, source);
}

// Each entry as typed and, designed, as the design read it in the window's unit; under --units
// metric also in its metric unit (MetricValue, MetricUnit) where it has one.
void WriteEntries(JsonText& json, const DesignRecord& r, bool designed, UnitSystem units) {
    json.Key("Entries");
    json.BeginObject();
    for (const EntryField& field : kEntryFields) {
        json.Key(field.label);
        json.BeginObject();
        json.Key("Typed");
        json.String(r.typed.*field.text);
        if (designed) {
            json.Key("Value");
            json.Number(field.number(r.state));
            json.Key("Unit");
            json.String(field.unit);
            const std::optional<std::string_view> metric = MetricUnitOf(field.unit);
            if (units == UnitSystem::Metric && metric) {
                json.Key("MetricValue");
                json.Number(MetricValue(r.typed.*field.text, field, field.number(r.state)));
                json.Key("MetricUnit");
                json.String(*metric);
            }
        }
        json.EndObject();
    }
    json.EndObject();
}

void WriteStandardValues(JsonText& json, const StandardValueReport& report) {
    json.Key("StandardValues");
    json.BeginObject();
    json.Key("Series");
    if (report.series) {
        json.String(SeriesName(*report.series));
    } else {
        json.Null();
    }
    json.Key("Model");
    json.String("figures of the program's circuit model");
    json.Key("Candidates");
    json.BeginArray(Layout::Lines);
    for (const Candidate& candidate : report.candidates) {
        json.BeginObject();
        WriteMembers(json, kCandidateColumns, candidate);
        json.EndObject();
    }
    json.EndArray();
    json.EndObject();
}

// The chain sized as parts, under "Trimmer": null when no standard chain trims every board or
// there is no R3 to fit.
void WriteTrimmer(JsonText& json, const DesignRecord& r) {
    json.Key("Trimmer");
    if (!r.trimmer) {
        json.Null();
        return;
    }
    json.BeginObject();
    WriteMembers(json, kTrimmerColumns, *r.trimmer);
    json.EndObject();
}

// The calibration, under "Calibration": null when there is no R3 to fit; with select on test the
// table under "SelectOnTest", each row with its parts as R3Options give them.
void WriteCalibration(JsonText& json, const DesignRecord& r, const CalibrationRequest& asked) {
    json.Key("Calibration");
    if (!r.calibration) {
        json.Null();
    } else {
        json.BeginObject();
        WriteMembers(json, kCalibrationColumns, *r.calibration);
        json.Key("Model");
        json.String("figures of the program's circuit model");
        json.EndObject();
    }
    if (!asked.selectOnTest) return;
    json.Key("SelectOnTest");
    if (!r.calibration || !r.calibration->selectOnTest) {
        json.Null();
        return;
    }
    // With a Monte Carlo of the procedure, how many of its boards each row called for: the
    // replacement kit to order.
    const ErrorStatistics* boards =
        r.tolerance && r.tolerance->monteCarlo && r.tolerance->procedure == Procedure::SelectOnTest
            ? &*r.tolerance->monteCarlo
            : nullptr;
    json.BeginArray(Layout::Lines);
    std::size_t index = 0;
    for (const SelectOnTestRow& row : r.calibration->selectOnTest->rows) {
        // The error read, then the parts to fit as R3Options name them, then the rest.
        json.BeginObject();
        WriteMember(json, kSelectOnTestColumns[0], row);
        json.Key("Parts");
        json.BeginArray(Layout::Numbers);
        for (const double ohms : row.r3.partsOhms) json.Number(ohms);
        json.EndArray();
        json.Key("Connection");
        json.String(ConnectionName(row.r3.connection));
        for (std::size_t i = 1; i < std::size(kSelectOnTestColumns); ++i) {
            WriteMember(json, kSelectOnTestColumns[i], row);
        }
        if (boards != nullptr && index < boards->rowBoards.size()) {
            json.Key("Boards");
            json.Integer(boards->rowBoards[index]);
        }
        ++index;
        json.EndObject();
    }
    json.EndArray();
}

// Each warning of the design, as its text; an empty array for none.
void WriteWarnings(JsonText& json, const DesignRecord& r) {
    json.Key("Warnings");
    json.BeginArray(Layout::Lines);
    for (const DesignWarning& warning : r.warnings) json.String(warning.text);
    json.EndArray();
}

// The options of the search for R3 from parts, best first; and, only when the search gave up
// before it was certain, "R3OptionsComplete": false.
void WriteR3Options(JsonText& json, const DesignRecord& r) {
    const ErrorScale scale(r.state);
    json.Key("R3Options");
    json.BeginArray(Layout::Lines);
    for (const R3Option& option : r.standard.search.options) {
        json.BeginObject();
        WriteMembers(json, kOptionColumns, OptionRow{option, scale, {}});
        json.EndObject();
    }
    json.EndArray();
    // What the options are sorted by, and at which tolerance of their parts.
    json.Key("R3OptionsRankedBy");
    json.String(std::string(R3RankingName(r.standard.rankedByYield)));
    json.Key("R3OptionsTolerancePercent");
    json.Number(r.standard.rankingTolerance * 100);
    if (!r.standard.search.complete) {
        json.Key("R3OptionsComplete");
        json.Bool(false);
    }
}

// The window's result lines, CR LF between them in the text, one string each.
void WriteResultLines(JsonText& json, std::string_view text) {
    json.Key("ResultsText");
    json.BeginArray(Layout::Lines);
    while (!text.empty()) {
        const std::size_t end = text.find("\r\n");
        json.String(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 2);
    }
    json.EndArray();
}

// The object of one design, as the JSON output holds it; `error` is the writer's, whose texts
// keep their room from row to row.
void WriteDesignObject(JsonText& json, const DesignRecord& r, const RunLayout& layout,
                       RecordError& error);

class JsonWriter final : public RecordWriter {
  public:
    // One design's object is indented; a sweep's or a site list's are each on one line, and so
    // is every object of the JSON Lines (`lines`), which have no array around them.
    JsonWriter(RunLayout layout, OutputSink& sink, bool lines)
        : layout_(std::move(layout)),
          sink_(sink),
          array_(!layout_.single && !lines),
          json_(layout_.single && !lines ? 2 : -1) {}

    void Begin() override {
        if (array_) sink_.text() += '[';
    }
    void Write(const DesignRecord& record) override {
        std::string& out = sink_.text();
        if (array_) out += first_ ? "\n" : ",\n";
        json_.Clear();
        WriteDesignObject(json_, record, layout_, error_);
        out += json_.Text();
        if (!array_ && !layout_.single) out += '\n';
        first_ = false;
        sink_.Commit();
    }
    void End() override {
        if (array_) sink_.text() += first_ ? "]" : "\n]";
        if (array_ || layout_.single) sink_.text() += '\n';
    }

  private:
    RunLayout layout_;
    OutputSink& sink_;
    bool array_;
    JsonText json_;
    RecordError error_;
    bool first_ = true;
};

void WriteDesignObject(JsonText& json, const DesignRecord& r, const RunLayout& layout,
                       RecordError& error) {
    json.BeginObject();
    if (layout.siteList) WriteMembers(json, kSiteColumns, r);
    json.Key("Edition");
    json.Integer(static_cast<std::uint64_t>(EditionNumber(layout.edition)));
    const bool faulted = ErrorOf(r, error);
    WriteEntries(json, r, !faulted, layout.units);
    if (!faulted) {
        json.Key("Design");
        json.BeginObject();
        WriteMembers(json, kSensorColumns, r);
        // The component values, for an edition whose Initialize keeps them in the record.
        if (ComponentValuesOf(layout.edition) != nullptr) {
            WriteMembers(json, kComponentColumns, r);
        }
        WriteMembers(json, kPassColumns, r);
        json.EndObject();
        WriteMembers(json, kRunColumns, r);
        WriteResultLines(json, r.resultsText);
        if (layout.request.standard.series || layout.request.standard.givenR3) {
            WriteStandardValues(json, r.standard);
        }
        if (layout.request.standard.r3Parts > 0) WriteR3Options(json, r);
        if (layout.request.tolerance.any()) WriteToleranceJson(json, r, layout.request.tolerance);
        if (layout.request.sizeTrimmer) WriteTrimmer(json, r);
        if (layout.request.calibration.Asked())
            WriteCalibration(json, r, layout.request.calibration);
        WriteWarnings(json, r);
        json.Key("Error");
        json.Null();
    } else {
        WriteWarnings(json, r);
        json.Key("Error");
        json.BeginObject();
        json.Key("Kind");
        json.String(error.kind);
        json.Key("Where");
        json.String(error.where);
        json.Key("Message");
        json.String(error.message);
        json.EndObject();
    }
    json.EndObject();
}

}  // namespace

std::unique_ptr<RecordWriter> MakeJsonWriter(const RunLayout& layout, OutputSink& sink) {
    return std::make_unique<JsonWriter>(layout, sink, false);
}

std::unique_ptr<RecordWriter> MakeJsonLinesWriter(const RunLayout& layout, OutputSink& sink) {
    return std::make_unique<JsonWriter>(layout, sink, true);
}

}  // namespace velmarq::designer
