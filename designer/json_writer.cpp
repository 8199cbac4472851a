/*
 * Turns design records into JSON in two steps: each record becomes a tree of nlohmann values, and
 * the tree is then walked and appended to the sink's text buffer. The tree is an ordered_json, so
 * keys come out in the order the code first assigns them, and moving an assignment moves the key
 * in the output. A writer takes Begin once, Write for each record and End once, and it adds the
 * brackets and commas between records itself. Values that do not apply to a record are mostly left
 * out, and null marks a part that was asked for but has no result.
 */
#include "designer/json_writer.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <type_traits>
#include <variant>

#include "core/component_values.h"
#include "designer/calibration_columns.h"
#include "designer/entry_units.h"
#include "designer/number_text.h"
#include "designer/sweep.h"

namespace velmarq::designer {

namespace {

using Json = nlohmann::ordered_json;
// A site list in another encoding must not stop the run: bad bytes show as U+FFFD.
constexpr auto kReplaceBadUtf8 = Json::error_handler_t::replace;

// nlohmann writes doubles by Grisu2, which reads back exactly but is not always the shortest
// form; the CSV and the JSON must agree digit for digit, so the tree is walked here and every
// double goes through std::to_chars. Everything else is nlohmann's own dump.
void AppendIndent(std::string& out, int indent, int level) {
    // Returns before the casts below, where a negative indent would turn into a huge count of
    // blanks. An indent of 2 at level 2 gives a line break and four blanks; an indent of 0 still
    // breaks the line.
    if (indent < 0) return;
    out += '\n';
    out.append(static_cast<std::size_t>(indent) * static_cast<std::size_t>(level), ' ');
}

Json Entries(const DesignRecord& r, bool designed) {
    const DesignState& s = r.state;
    // Index for index, this order must match kEntryFields, because the loop takes the label and
    // unit from there and the value from here.
    const double values[5] = {s.SiteInputs[0], s.SiteInputs[1], s.SiteInputs[2], s.LoVolts,
                              s.HiVolts};
    Json entries = Json::object();
    for (int field = 0; field < 5; ++field) {
        const EntryField& f = kEntryFields[field];
        Json entry = {{"Typed", EntryAt(r.typed, field)}};
        // A row that was not designed keeps only what was typed, as its state holds no result to
        // show.
        if (designed) {
            entry["Value"] = values[field];
            entry["Unit"] = DefaultUnit(f.kind);
        }
        entries[f.label] = std::move(entry);
    }
    return entries;
}

Json Design(const DesignState& s, Edition edition) {
    // nlohmann reads a braced list of pairs that each start with a string as an object, while the
    // three bare doubles of SiteInputs become an array.
    Json d = {
        {"PressureRatio", s.PressureRatio},
        {"SiteInputs", {s.SiteInputs[0], s.SiteInputs[1], s.SiteInputs[2]}},
        {"LoVolts", s.LoVolts},
        {"HiVolts", s.HiVolts},
        {"LoVin", s.LoVin},
        {"HiVin", s.HiVin},
        {"OverallGain", s.OverallGain},
        {"DesignFraction", s.DesignFraction},
        {"DesignVin", s.DesignVin},
        {"DesignVout", s.DesignVout},
    };
    // The component values, for an edition whose Initialize keeps them in the record.
    if (ComponentValuesOf(edition) != nullptr) {
        d["SupplyVolts"] = s.SupplyVolts;
        d["ChainA"] = s.ChainA;
        d["Stage1Feedback"] = s.Stage1Feedback;
        d["Stage1Base"] = s.Stage1Base;
        d["ChainB"] = s.ChainB;
        d["ChainC"] = s.ChainC;
        d["Stage2LegB"] = s.Stage2LegB;
        d["Stage2LegA"] = s.Stage2LegA;
    }
    d["Wiper"] = s.Wiper;
    d["Gain1"] = s.Gain1;
    d["Gain2"] = s.Gain2;
    d["R3Factor"] = s.R3Factor;
    d["Offset2"] = s.Offset2;
    d["V3"] = s.V3;
    d["Offset1"] = s.Offset1;
    d["QuadA"] = s.QuadA;
    d["QuadB"] = s.QuadB;
    d["QuadC"] = s.QuadC;
    d["NextWiper"] = s.NextWiper;
    d["R3Ohms"] = s.R3Ohms;
    d["R4WiperOhms"] = s.R4WiperOhms;
    // The two biases are not fields of the record but are worked out here: an offset of 0.5 with a
    // gain of 2 gives 0.25. A gain of zero leads to an infinity or NaN, which AppendJson writes as
    // null.
    d["Bias1"] = s.Offset1 / s.Gain1;
    d["Bias2"] = s.Offset2 / s.Gain2;
    return d;
}

Json TrimObject(const Trim& t) {
    Json o = {{"R3Ohms", t.r3Ohms}, {"Trimmable", t.wiper.has_value()}};
    // Without a wiper position the object ends here, after the note, so a reader must check
    // Trimmable before looking for the volts and errors.
    if (!t.wiper) {
        o["Note"] = "no wiper position on the chain trims it";
        if (t.wiperBeyondChain) o["WiperBeyondChain"] = *t.wiperBeyondChain;
        return o;
    }
    o["Wiper"] = *t.wiper;
    o["R4WiperOhms"] = t.r4WiperOhms;
    o["LoVolts"] = t.loVolts;
    o["HiVolts"] = t.hiVolts;
    o["LoErrorMillivolts"] = t.loErrorMillivolts;
    o["HiErrorMillivolts"] = t.hiErrorMillivolts;
    o["LoErrorPercentOfSpan"] = t.loErrorPercent;
    o["HiErrorPercentOfSpan"] = t.hiErrorPercent;
    return o;
}

Json StandardValues(const StandardValueReport& report) {
    Json o = Json::object();
    // Both branches are wrapped in Json because a conditional needs one common type; a report
    // without a series shows null rather than dropping the key.
    o["Series"] = report.series ? Json(SeriesName(*report.series)) : Json(nullptr);
    o["Model"] = "figures of the program's circuit model";
    Json candidates = Json::array();
    for (const Candidate& c : report.candidates) {
        Json item = {{"Role", c.role}};
        // Role is already in the item, so the trim's members are added behind it and Role stays
        // the first key.
        item.update(TrimObject(c.trim));
        // The tolerance figures need both a tolerance and a nominal value that trims. The worst
        // errors are added only if the worst case can be trimmed too, so WorstTrimmable false
        // means that they are absent.
        if (c.tolerance && c.trim.wiper) {
            item["Tolerance"] = *c.tolerance;
            item["WorstTrimmable"] = c.worstTrimmable;
            if (c.worstTrimmable) {
                item["WorstErrorMillivolts"] = c.worstErrorMillivolts;
                item["WorstErrorPercentOfSpan"] = c.worstErrorPercent;
            }
        }
        candidates.push_back(std::move(item));
    }
    o["Candidates"] = std::move(candidates);
    return o;
}

// A calibration value as a JSON value; nothing for one the calibration does not have.
std::optional<Json> ToJson(const CalibrationValue& value) {
    // The visitor is compiled for each alternative of the variant, and the if constexpr keeps the
    // monostate case from reaching the Json constructor.
    return std::visit(
        [](const auto& v) -> std::optional<Json> {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::monostate>) {
                return std::nullopt;
            } else {
                return Json(v);
            }
        },
        value);
}

// Adds one member per column, with the column's own reader fetching the value. A column with a
// count above 1 becomes an array, any other a single value.
template <class Source, std::size_t N>
void AddMembers(Json& object, const CalibrationColumnOf<Source> (&columns)[N],
                const Source& source) {
    for (const CalibrationColumnOf<Source>& column : columns) {
        if (column.count > 1) {
            Json numbers = Json::array();
            for (std::size_t i = 0; i < column.count; ++i) {
                // A missing item is kept as null so that later items hold their index, as in
                // [null, 3.5].
                numbers.push_back(ToJson(column.read(source, i)).value_or(Json(nullptr)));
            }
            object[std::string(column.name)] = std::move(numbers);
        } else if (const auto value = ToJson(column.read(source, 0))) {
            // A single value that is missing adds no key at all, unlike a missing item of an
            // array.
            object[std::string(column.name)] = *value;
        }
    }
}

Json CalibrationObject(const Calibration& calibration) {
    Json o = Json::object();
    AddMembers(o, kCalibrationColumns, calibration);
    o["Model"] = "figures of the program's circuit model";
    return o;
}

// The select-on-test table: each row with the parts to fit, as R3Options name them.
Json SelectOnTestRows(const SelectOnTest& table) {
    Json rows = Json::array();
    // The columns are read into a scratch object first, then copied over so that the parts and
    // their connection stand right after the measured error. The columns left follow in table
    // order.
    for (const SelectOnTestRow& row : table.rows) {
        Json item = Json::object();
        AddMembers(item, kSelectOnTestColumns, row);
        Json ordered = Json::object();
        // This key can be relied on, as its column has a count of 2 and AddMembers writes such a
        // column even when its items are missing.
        ordered["MeasuredErrorMillivolts"] = item["MeasuredErrorMillivolts"];
        ordered["Parts"] = row.r3.partsOhms;
        ordered["Connection"] = ConnectionName(row.r3.connection);
        for (const auto& [key, value] : item.items()) {
            if (key != "MeasuredErrorMillivolts") ordered[key] = value;
        }
        rows.push_back(std::move(ordered));
    }
    return rows;
}

Json WarningTexts(const DesignRecord& r) {
    Json texts = Json::array();
    for (const DesignWarning& warning : r.warnings) texts.push_back(warning.text);
    return texts;
}

Json ResultLines(const std::string& text) {
    Json lines = Json::array();
    std::string_view rest = text;
    // Splits at each CR LF: "a\r\n\r\nb\r\n" gives "a", "" and "b". A closing line break adds no
    // empty last item, and an empty text gives an empty array.
    while (!rest.empty()) {
        const std::size_t end = rest.find("\r\n");
        // With no break left, end is npos and substr takes the whole remainder. The line is copied
        // into a string, so the tree does not depend on the record's text.
        lines.push_back(std::string(rest.substr(0, end)));
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 2);
    }
    return lines;
}

class JsonWriter final : public RecordWriter {
  public:
    // The layout is copied, but the sink is held by reference and must outlive the writer.
    JsonWriter(const RunLayout& layout, OutputSink& sink) : layout_(layout), sink_(sink) {}

    void Begin() override {
        if (!layout_.single) sink_.text() += '[';
    }
    void Write(const DesignRecord& record) override {
        std::string& out = sink_.text();
        if (layout_.single) {
            AppendJson(out, DesignObject(record, layout_), 2);
        } else {
            // The separator goes before a record, since the writer cannot know which one is the
            // last. Two records give "[", line break, first, comma, line break, second, line
            // break, "]".
            out += first_ ? "\n" : ",\n";
            AppendJson(out, DesignObject(record, layout_));
        }
        first_ = false;
        // Commit passes text on only once a large block has gathered, so a long run does not build
        // up in memory.
        sink_.Commit();
    }
    void End() override {
        // With no record written, the bracket closes on the same line, giving "[]". This last text
        // is not committed here and leaves the buffer when the sink is finished.
        if (!layout_.single) sink_.text() += first_ ? "]" : "\n]";
        sink_.text() += '\n';
    }

  private:
    RunLayout layout_;
    OutputSink& sink_;
    bool first_ = true;
};

}  // namespace

// Calls itself for nested values. The level is that of the value itself: its members are indented
// one level deeper and its closing bracket returns to it. With an indent of 2, an object holding
// the array a of 1 and 2 is written as {, a new line with "a": [1, 2] after two blanks, and } on a
// line of its own.
void AppendJson(std::string& out, const Json& value, int indent, int level) {
    switch (value.type()) {
        case Json::value_t::number_float:
            // JSON has no infinity or NaN; null is what nlohmann's own dump writes for them.
            if (std::isfinite(value.get<double>())) {
                // A whole double comes out without a decimal point, so 3.0 is written as 3, where
                // nlohmann's dump would write 3.0.
                AppendShortest(out, value.get<double>());
            } else {
                out += "null";
            }
            return;
        case Json::value_t::object: {
            if (value.empty()) {
                out += "{}";
                return;
            }
            out += '{';
            bool first = true;
            for (const auto& [key, item] : value.items()) {
                if (!first) out += ',';
                first = false;
                AppendIndent(out, indent, level + 1);
                // The key is wrapped in a Json string to get the same quoting, escaping and
                // replacement of bad bytes as a string value.
                out += Json(key).dump(-1, ' ', false, kReplaceBadUtf8);
                out += indent < 0 ? ":" : ": ";
                AppendJson(out, item, indent, level + 1);
            }
            AppendIndent(out, indent, level);
            out += '}';
            return;
        }
        case Json::value_t::array: {
            // Arrays of numbers stay on one line; others are laid out like objects.
            const bool flat = std::all_of(value.begin(), value.end(),
                                          [](const Json& item) { return item.is_number(); });
            out += '[';
            bool first = true;
            for (const Json& item : value) {
                if (!first) out += ',';
                first = false;
                if (flat) {
                    // The last character is a comma for every item but the first, which follows
                    // the bracket, so the blank falls only between items. A NaN still counts as a
                    // number here and leaves the array on one line, while a stored null makes it
                    // break into lines.
                    if (indent >= 0 && out.back() == ',') out += ' ';
                } else {
                    AppendIndent(out, indent, level + 1);
                }
                AppendJson(out, item, indent, level + 1);
            }
            if (!flat && !value.empty()) AppendIndent(out, indent, level);
            out += ']';
            return;
        }
        default:
            // Strings, booleans, integers and null end up here. Replacing bad bytes matters for
            // the strings, as the default handler would throw on ill-formed UTF-8.
            out += value.dump(-1, ' ', false, kReplaceBadUtf8);
            return;
    }
}

// A record ends in one of three ways: designed, stopped by a fault, or a line that could not be
// read. Each of them sets Warnings and Error, so a reader can test Error for null before using the
// design.
Json DesignObject(const DesignRecord& r, const RunLayout& layout) {
    Json o = Json::object();
    if (layout.siteList) {
        o["Line"] = r.line;
        o["Site"] = r.site;
    }
    o["Edition"] = EditionNumber(layout.edition);
    const bool designed = !r.Faulted();
    o["Entries"] = Entries(r, designed);
    if (designed) {
        o["Design"] = Design(r.state, layout.edition);
        o["PassCount"] = r.state.PassCount;
        o["Settled"] = r.settled;
        o["ResultsText"] = ResultLines(r.resultsText);
        if (layout.standard.any()) o["StandardValues"] = StandardValues(r.standard);
        if (layout.standard.calibration.Asked()) {
            // Null says that a calibration was asked for but this record has none; without the
            // request the key is missing. SelectOnTest follows the same rule.
            o["Calibration"] = r.calibration ? CalibrationObject(*r.calibration) : Json(nullptr);
            if (layout.standard.calibration.selectOnTest) {
                o["SelectOnTest"] = r.calibration && r.calibration->selectOnTest
                                        ? SelectOnTestRows(*r.calibration->selectOnTest)
                                        : Json(nullptr);
            }
        }
        o["Warnings"] = WarningTexts(r);
        o["Error"] = nullptr;
    } else if (r.fault) {
        o["Warnings"] = Json::array();
        o["Error"] = {{"Kind", FaultKindName(r.fault->kind())},
                      {"Where", r.fault->where()},
                      {"Message", r.fault->what()}};
    } else {
        o["Warnings"] = Json::array();
        o["Error"] = {{"Kind", "malformed line"},
                      {"Where", "line " + std::to_string(r.line)},
                      {"Message", "Malformed line " + std::to_string(r.line) + ": " + r.malformed}};
    }
    return o;
}

std::unique_ptr<RecordWriter> MakeJsonWriter(const RunLayout& layout, OutputSink& sink) {
    return std::make_unique<JsonWriter>(layout, sink);
}

}  // namespace velmarq::designer
