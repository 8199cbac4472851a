// The CSV and the JSON of the same designs: each CSV column, read back by its header name, holds
// exactly what the JSON holds under the matching key, and each figure is the one that the
// record's own fields give.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "designer/entries/reading_units.h"
#include "designer/outputs/record_writer.h"
#include "tests/core/test_support.h"
#include "tests/designer/designer_test_support.h"

namespace velmarq::designer {
namespace {

using Json = nlohmann::ordered_json;
using testing::Designed;
using testing::Written;
using velmarq::testing::Entries;

// A site list's worth of designs: good ones in several units, faulted ones of each kind, one with
// figures beyond what a wiper trims, and a malformed line.
std::vector<DesignRecord> SiteDesigns(Edition edition, const DesignRequest& request) {
    // Each entry list becomes one record, in this order. The faulted ones stay among the good
    // ones, so a row or array element that went missing would shift the comparison and show up.
    const std::vector<EntryTexts> typed = {
        InitialEntryTexts(),
        Entries("305 m", "948.2 hPa"),
        Entries("1200", "27", "31.5 inHg", "0.5 V", "4.5"),
        Entries("0", "28", "28"),                // division by zero
        Entries("abc"),                          // not a number
        Entries("50000 m"),                      // beyond the logarithm
        Entries("0", "28", "31", "1.25", "40"),  // R3 = 100 is too little for this one
        Entries("0", "28", "31", "-1", "1e200"),
    };
    std::vector<DesignRecord> records;
    std::uint64_t line = 2;
    for (const EntryTexts& entries : typed) {
        DesignRecord record = Designed(edition, entries, request);
        record.line = line++;
        // The comma and the quotes force the CSV to quote the field and the JSON to escape it, and
        // the ü is more than one byte in UTF-8. Each name also holds its line number, so no two
        // are alike.
        record.site = "Site " + std::to_string(record.line) + ", \"quoted\" ü";
        records.push_back(std::move(record));
    }
    DesignRecord malformed;
    malformed.line = line;
    malformed.site = "Short";
    // The reason is set before RunDesign is called, so that the run meets a record already marked
    // as malformed. It has no entries typed in.
    malformed.malformed = "expected 6 fields as in the header, found 3";
    RunDesign(malformed, ModelOf(edition), request, true);
    records.push_back(std::move(malformed));
    return records;
}

// The entries' CSV columns and the labels that the JSON keeps them under.
const std::map<std::string, std::string> kEntryColumnLabels = {
    {"elevation", "Elevation"}, {"lo_baro", "LoBaro"}, {"hi_baro", "HiBaro"},
    {"lo_volt", "LoVolt"},      {"hi_volt", "HiVolt"},
};
// These names carry the unit, so they are matched whole and lead to an entry's Value. The map
// above is keyed by the bare name left when _typed is cut off, and leads to the entry's Typed
// text.
const std::map<std::string, std::string> kEntryNumberColumns = {
    {"elevation_ft", "Elevation"}, {"lo_baro_inhg", "LoBaro"}, {"hi_baro_inhg", "HiBaro"},
    {"lo_volt", "LoVolt"},         {"hi_volt", "HiVolt"},
};

// An option of the JSON as --r3 takes it, "3480//2e+05", made here from its parts and connection.
std::string TypedAsGiven(const Json& option) {
    std::vector<std::string> parts;
    for (const Json& part : option.at("Parts")) {
        char digits[32];
        // With no format given, to_chars writes the shortest text that reads back to the same
        // double, so 3480 stays as it is and 200000 becomes 2e+05. It adds no terminating zero,
        // which is why the string is built from the two pointers.
        const auto written = std::to_chars(digits, digits + sizeof digits, part.get<double>());
        parts.emplace_back(digits, written.ptr);
    }
    const std::string connection = option.at("Connection");
    // A single part is written bare. The two mixed connections take exactly three parts and differ
    // in which pair is bracketed: a+(b//c) for series-parallel, (a+b)//c for parallel-series.
    if (connection == "single") return parts.at(0);
    if (connection == "series-parallel")
        return parts.at(0) + "+(" + parts.at(1) + "//" + parts.at(2) + ")";
    if (connection == "parallel-series")
        return "(" + parts.at(0) + "+" + parts.at(1) + ")//" + parts.at(2);
    // Plain series and parallel take any number of parts with one joint between them. Any
    // connection name not handled above and other than series is written with //.
    const std::string joint = connection == "series" ? "+" : "//";
    std::string text = parts.at(0);
    for (std::size_t i = 1; i < parts.size(); ++i) text += joint + parts[i];
    return text;
}

// What the JSON object of a design holds for the CSV column `name`: nothing when it has no such
// value (a faulted design's numbers, a candidate's figures that need a wiper).
std::optional<Json> JsonFor(const Json& design, const std::string& name) {
    // An absent key gives nullopt, while a key that holds null gives a JSON null. ExpectSame
    // treats the two differently: the first must be an empty field, the second a figure that is
    // not finite.
    const auto at = [](const Json& object, const std::string& key) -> std::optional<Json> {
        if (!object.is_object() || !object.contains(key)) return std::nullopt;
        return object.at(key);
    };
    if (name == "line") return at(design, "Line");
    if (name == "site") return at(design, "Site");
    if (name == "error") {
        const Json& error = design.at("Error");
        // A design without an error gives an empty string rather than nullopt, so the comparison
        // is still made as text.
        return error.is_null() ? Json("") : error.at("Message");
    }
    // These two are kept on the design object itself, so they must be picked out before the last
    // lookup, which searches under Design.
    if (name == "PassCount" || name == "Settled") return at(design, name);
    if (name == "warnings") {
        std::string joined;
        for (const Json& text : design.at("Warnings")) {
            // The separator goes between warnings and not before the first, so one warning stands
            // alone and none gives an empty string.
            if (!joined.empty()) joined += " | ";
            joined += text.get<std::string>();
        }
        return Json(joined);
    }
    if (name.starts_with("calibration_")) {
        if (!design.contains("Calibration") || design.at("Calibration").is_null()) {
            return std::nullopt;
        }
        // The rest of the name after the prefix is the key under Calibration, letter for letter.
        return at(design.at("Calibration"), name.substr(std::string("calibration_").size()));
    }
    if (const auto entry = kEntryNumberColumns.find(name); entry != kEntryNumberColumns.end()) {
        return at(design.at("Entries").at(entry->second), "Value");
    }
    if (name.ends_with("_typed")) {
        // Six is the length of _typed: lo_baro_typed becomes lo_baro, which the map turns into
        // LoBaro. A column missing from the map makes at throw, which fails the test.
        const std::string column = name.substr(0, name.size() - 6);
        return at(design.at("Entries").at(kEntryColumnLabels.at(column)), "Typed");
    }
    if (name.starts_with("best_")) {
        if (!design.contains("R3Options") || design.at("R3Options").empty()) return std::nullopt;
        // The best option is the first in the list, so the order of R3Options is part of what is
        // compared.
        const Json& best = design.at("R3Options").at(0);
        if (name == "best_R3") return Json(TypedAsGiven(best));
        // best_Part1Ohms: the first of the option's parts; none beyond them.
        if (name.starts_with("best_Part") && name.ends_with("Ohms")) {
            // The prefix has 9 characters and the suffix 4, so what is left between them is the
            // part's number. best_Part1Ohms leaves 1, which is index 0. This test has to come
            // before the general best_ lookup below, which would look for a key called Part1Ohms.
            const std::size_t index = std::stoul(name.substr(9, name.size() - 13)) - 1;
            const Json& parts = best.at("Parts");
            // The CSV has the same columns for every row, so an option with fewer parts leaves the
            // later ones empty.
            if (index >= parts.size()) return std::nullopt;
            return parts.at(index);
        }
        return at(best, name.substr(5));
    }
    for (const std::string role : {"nearest", "given"}) {
        if (!name.starts_with(role + "_")) continue;
        if (!design.contains("StandardValues")) return std::nullopt;
        for (const Json& candidate : design.at("StandardValues").at("Candidates")) {
            // The key is the name without the role and its underscore: nearest_R3Ohms reads R3Ohms
            // of the candidate whose Role is nearest.
            if (candidate.at("Role") == role) return at(candidate, name.substr(role.size() + 1));
        }
        // No candidate has this role, as when no R3 was given; the field must then be empty.
        return std::nullopt;
    }
    // A design without this object has no figures, so its remaining columns must be empty.
    if (!design.contains("Design")) return std::nullopt;
    std::optional<Json> value = at(design.at("Design"), name);
    // Any column that no rule above took must be a key of Design. Without this check a column
    // unknown to the JSON would pass as an empty field instead of being reported.
    EXPECT_TRUE(value.has_value()) << "no JSON key for the CSV column " << name;
    return value;
}

// Compares one CSV field with the JSON's value: numbers to the last bit.
void ExpectSame(const std::string& field, const std::optional<Json>& json,
                const std::string& where) {
    // Having no value is itself checked: a CSV that wrote 0 or nan here would fail.
    if (!json) {
        EXPECT_EQ(field, "") << where;
        return;
    }
    if (json->is_number()) {
        double number = 0;
        const auto read = std::from_chars(field.data(), field.data() + field.size(), number);
        // The whole field must be read, so a number with a unit or other text after it fails. The
        // assertion leaves this function alone, and the caller goes on to the next column.
        ASSERT_TRUE(read.ec == std::errc{} && read.ptr == field.data() + field.size())
            << where << ": not a number: " << field;
        EXPECT_EQ(number, json->get<double>()) << where;
    } else if (json->is_null()) {
        // JSON has no infinity: the CSV's figure must be one
        double number = 0;
        // from_chars reads inf and nan as well. When it can read nothing, number stays at the
        // finite 0 and the check below fails, so an empty field does not pass for an infinity.
        std::from_chars(field.data(), field.data() + field.size(), number);
        EXPECT_FALSE(std::isfinite(number)) << where << ": " << field;
    } else if (json->is_boolean()) {
        EXPECT_EQ(field, json->get<bool>() ? "true" : "false") << where;
    } else {
        EXPECT_EQ(field, json->get<std::string>()) << where;
    }
}

// E96 values calibrated at a test pressure in hPa, with the select-on-test table.
DesignRequest Calibrated() {
    DesignRequest request{.standard = {Series::E96, std::nullopt}};
    // The pressure is given as typed text with its unit, so the case also takes in a calibration
    // whose unit differs from the inHg of the entry columns.
    request.calibration.testPressure = ReadTyped("1013hPa", "test pressure");
    request.calibration.selectOnTest = true;
    return request;
}

struct AgreeCase {
    const char* name;
    Edition edition;
    DesignRequest request;
};

void PrintTo(const AgreeCase& c, std::ostream* os) { *os << c.name; }

class CsvAndJson : public ::testing::TestWithParam<AgreeCase> {};

TEST_P(CsvAndJson, SayTheSameOfEveryDesignColumnByColumn) {
    const AgreeCase& c = GetParam();
    const std::vector<DesignRecord> records = SiteDesigns(c.edition, c.request);
    const RunLayout layout{c.edition, true, false, c.request};
    const auto rows = testing::CsvRows(Written(OutputFormat::Csv, layout, records));
    const Json json = Json::parse(Written(OutputFormat::Json, layout, records));
    // One row more than the records, for the header. These sizes are asserted because the loop
    // indexes the rows and the JSON by record number.
    ASSERT_EQ(rows.size(), records.size() + 1);
    ASSERT_EQ(json.size(), records.size());
    const std::vector<std::string>& header = rows[0];
    int numbers = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const std::vector<std::string>& row = rows[i + 1];
        ASSERT_EQ(row.size(), header.size()) << "row " << i;
        for (std::size_t column = 0; column < header.size(); ++column) {
            const std::optional<Json> value = JsonFor(json[i], header[column]);
            ExpectSame(row[column], value,
                       "line " + std::to_string(records[i].line) + ", " + header[column]);
            // Counts the comparisons made between numbers, over all records of the case, for the
            // check at the end.
            if (value && value->is_number()) ++numbers;
        }
    }
    EXPECT_GT(numbers, 80);  // the comparison met the numbers, not only empty fields
}

// The CSV names the nearest value alone, so that a run of CSV rows designs without the values
// either side of it (RecordWriter::NeedsNeighbours): the same bytes, and candidates of which only
// the nearest and the given are left.
TEST_P(CsvAndJson, TheCsvIsTheSameWithoutTheValuesEitherSideOfTheNearest) {
    const AgreeCase& c = GetParam();
    DesignRequest without = c.request;
    without.standard.neighbours = false;
    // The same entries are designed twice, and the requests differ in the neighbours setting
    // alone.
    const std::vector<DesignRecord> full = SiteDesigns(c.edition, c.request);
    const std::vector<DesignRecord> lean = SiteDesigns(c.edition, without);
    // Both sets are written with the layout of the full request, so a difference in the bytes can
    // come from the records alone.
    const RunLayout layout{c.edition, true, false, c.request};
    EXPECT_EQ(Written(OutputFormat::Csv, layout, lean), Written(OutputFormat::Csv, layout, full));
    for (const DesignRecord& record : lean) {
        for (const Candidate& candidate : record.standard.candidates) {
            EXPECT_TRUE(candidate.role == CandidateRole::Nearest ||
                        candidate.role == CandidateRole::Given);
        }
    }
    // The writers are asked a question and given no record; the temporary file is there because a
    // sink needs a file to be made.
    std::FILE* nowhere = std::tmpfile();
    OutputSink sink(nowhere);
    EXPECT_FALSE(MakeRecordWriter(OutputFormat::Csv, layout, sink)->NeedsNeighbours());
    EXPECT_TRUE(MakeRecordWriter(OutputFormat::Json, layout, sink)->NeedsNeighbours());
    EXPECT_TRUE(MakeRecordWriter(OutputFormat::Text, layout, sink)->NeedsNeighbours());
    std::fclose(nowhere);
}

// Each case runs both tests above. Between them the cases cover both editions, with and without a
// series, a given R3, a search for several parts, a stock list and a calibration, since these
// settings decide which columns and keys hold values.
INSTANTIATE_TEST_SUITE_P(
    Layouts, CsvAndJson,
    ::testing::Values(
        AgreeCase{"Edition20", Edition::E20, {}}, AgreeCase{"Edition30", Edition::E30, {}},
        AgreeCase{
            "Edition20WithE24AndR3", Edition::E20, {.standard = {Series::E24, SinglePart(100)}}},
        AgreeCase{
            "Edition30WithE96AndR3", Edition::E30, {.standard = {Series::E96, SinglePart(1800)}}},
        AgreeCase{"Edition20WithE12", Edition::E20, {.standard = {Series::E12, std::nullopt}}},
        AgreeCase{"Edition20WithThreeE12Parts",
                  Edition::E20,
                  {.standard = {.series = Series::E12, .r3Parts = 3}}},
        AgreeCase{"Edition30WithTwoPartsOfAFew",
                  Edition::E30,
                  {.standard = {.givenR3 = R3Combination{{3300, 120}, Connection::Series},
                                .r3Parts = 2,
                                .stockOhms = {120, 1000, 2200, 4700}}}},
        AgreeCase{"Edition30Calibrated", Edition::E30, Calibrated()}),
    [](const auto& c) { return std::string(c.param.name); });

// The CSV row of each record, by header name.
std::vector<std::map<std::string, std::string>> CsvByName(const std::vector<DesignRecord>& records,
                                                          const RunLayout& layout) {
    const auto rows = testing::CsvRows(Written(OutputFormat::Csv, layout, records));
    std::vector<std::map<std::string, std::string>> named;
    // Starts after the header row. at throws for a row shorter than the header, so a missing field
    // is not taken for an empty one. If two columns had one name, the later would replace the
    // earlier.
    for (std::size_t i = 1; i < rows.size(); ++i) {
        std::map<std::string, std::string>& row = named.emplace_back();
        for (std::size_t column = 0; column < rows[0].size(); ++column) {
            row[rows[0][column]] = rows[i].at(column);
        }
    }
    return named;
}

double Number(const std::string& field) {
    // A field that cannot be read stays NaN, which equals nothing, not even itself, so a
    // comparison with an empty or garbled field fails.
    double number = std::nan("");
    std::from_chars(field.data(), field.data() + field.size(), number);
    return number;
}

// The reference points into the record, so it must not outlive it. A missing role throws and so
// fails the test, rather than skipping the checks on that candidate.
const Candidate& CandidateOf(const DesignRecord& record, CandidateRole role) {
    for (const Candidate& candidate : record.standard.candidates) {
        if (candidate.role == role) return candidate;
    }
    throw std::logic_error("no such candidate");
}

TEST(Csv, EachColumnHoldsTheFigureOfTheRecordsOwnFields) {
    // R3 is given so that unfaulted records have a candidate in the given role as well as the
    // nearest, as CandidateOf requires below.
    const DesignRequest request{.standard = {Series::E24, SinglePart(3300)}};
    for (const Edition edition : kEditions) {
        const std::vector<DesignRecord> records = SiteDesigns(edition, request);
        const auto rows = CsvByName(records, {edition, true, false, request});
        ASSERT_EQ(rows.size(), records.size());
        for (std::size_t i = 0; i < records.size(); ++i) {
            const DesignRecord& r = records[i];
            const auto& row = rows[i];
            // A faulted design must leave its figures empty, a value in the entry's own unit
            // included, yet keep what was typed so that the reader can see what to mend.
            if (r.Faulted()) {
                EXPECT_EQ(row.at("R3Ohms"), "");
                EXPECT_EQ(row.at("elevation_ft"), "");
                EXPECT_EQ(row.at("elevation_typed"), r.typed.Elevation);
                continue;
            }
            const DesignState& s = r.state;
            // Every figure is compared exactly. The biases are divided here from the record's
            // offset and gain, so the CSV must hold that same quotient to the last bit.
            const std::map<std::string, double> expected = {
                {"elevation_ft", s.SiteInputs[0]},
                {"lo_baro_inhg", s.SiteInputs[1]},
                {"hi_baro_inhg", s.SiteInputs[2]},
                {"lo_volt", s.LoVolts},
                {"hi_volt", s.HiVolts},
                {"R3Ohms", s.R3Ohms},
                {"R4WiperOhms", s.R4WiperOhms},
                {"LoVin", s.LoVin},
                {"HiVin", s.HiVin},
                {"Gain1", s.Gain1},
                {"Gain2", s.Gain2},
                {"OverallGain", s.OverallGain},
                {"V3", s.V3},
                {"Bias1", s.Offset1 / s.Gain1},
                {"Bias2", s.Offset2 / s.Gain2},
                {"PassCount", s.PassCount},
            };
            for (const auto& [name, value] : expected) {
                EXPECT_EQ(Number(row.at(name)), value) << name << " of line " << r.line;
            }
            EXPECT_EQ(row.at("Settled"), r.settled ? "true" : "false");
            EXPECT_EQ(row.at("lo_baro_typed"), r.typed.LoBaro);
            // A candidate's errors are its predicted outputs against the wanted ones.
            for (const auto& [role, prefix] : {std::pair{CandidateRole::Nearest, "nearest_"},
                                               {CandidateRole::Given, "given_"}}) {
                const Candidate& c = CandidateOf(r, role);
                const std::string p = prefix;
                EXPECT_EQ(Number(row.at(p + "R3Ohms")), c.trim.r3Ohms);
                EXPECT_EQ(row.at(p + "Trimmable"), c.trim.wiper ? "true" : "false");
                // Without a wiper setting there is no predicted output, so the error must be empty
                // and the checks that need one are skipped.
                if (!c.trim.wiper) {
                    EXPECT_EQ(row.at(p + "LoErrorMillivolts"), "");
                    continue;
                }
                EXPECT_EQ(Number(row.at(p + "R4WiperOhms")), c.trim.r4WiperOhms);
                // The error is positive when the predicted output is above the wanted one: 1.252 V
                // against 1.25 V is about +2 mV. The subtraction comes before the scaling, as
                // another order could round differently and break the exact match.
                EXPECT_EQ(Number(row.at(p + "LoErrorMillivolts")),
                          (c.trim.loVolts - s.LoVolts) * 1000)
                    << p << " of line " << r.line;
                EXPECT_EQ(Number(row.at(p + "HiErrorMillivolts")),
                          (c.trim.hiVolts - s.HiVolts) * 1000)
                    << p << " of line " << r.line;
                // The worst error is compared just for candidates flagged as trimmable in the
                // worst case too.
                if (c.worstTrimmable) {
                    EXPECT_EQ(Number(row.at(p + "WorstErrorMillivolts")), c.worstErrorMillivolts);
                }
            }
        }
    }
}

TEST(Json, EachFigureIsTheOneItsNeighboursGive) {
    // The biases from the offsets and gains beside them; a candidate's errors from the output it
    // predicts against the wanted one, at the same end.
    const DesignRequest request{.standard = {Series::E48, SinglePart(3300)}};
    for (const Edition edition : kEditions) {
        // The figures are checked using the parsed JSON alone, so a reader can work out each one
        // from the values printed beside it.
        const Json json = Json::parse(Written(OutputFormat::Json, {edition, true, false, request},
                                              SiteDesigns(edition, request)));
        int candidates = 0;
        for (const Json& design : json) {
            if (!design.contains("Design")) continue;
            const Json& d = design.at("Design");
            const auto number = [](const Json& object, const char* key) {
                return object.at(key).get<double>();
            };
            EXPECT_EQ(number(d, "Bias1"), number(d, "Offset1") / number(d, "Gain1"));
            EXPECT_EQ(number(d, "Bias2"), number(d, "Offset2") / number(d, "Gain2"));
            const double wantedLo = number(d, "LoVolts");
            const double wantedHi = number(d, "HiVolts");
            for (const Json& c : design.at("StandardValues").at("Candidates")) {
                // A candidate that cannot be trimmed is passed over before its predicted outputs
                // are read, since number throws on a missing key or a null.
                if (!c.at("Trimmable").get<bool>()) continue;
                ++candidates;
                const double lo = number(c, "PredictedLoVolts");
                const double hi = number(c, "PredictedHiVolts");
                EXPECT_EQ(number(c, "LoErrorMillivolts"), (lo - wantedLo) * 1000);
                EXPECT_EQ(number(c, "HiErrorMillivolts"), (hi - wantedHi) * 1000);
                const double span = wantedHi - wantedLo;
                // The error as a share of the wanted output range: 2 mV over a span of 0.5 to 4.5
                // V is 0.002 / 4 * 100, or 0.05 %.
                EXPECT_EQ(number(c, "LoErrorPercentOfSpan"), (lo - wantedLo) / span * 100);
                EXPECT_EQ(number(c, "HiErrorPercentOfSpan"), (hi - wantedHi) / span * 100);
                // the older names of the predicted outputs, kept for this release
                EXPECT_EQ(number(c, "LoVolts"), lo);
                EXPECT_EQ(number(c, "HiVolts"), hi);
            }
        }
        // Counted afresh for each edition, so neither can pass with its candidates skipped.
        EXPECT_GT(candidates, 10);
    }
}

}  // namespace
}  // namespace velmarq::designer
