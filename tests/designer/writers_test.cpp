// The three outputs of a design record: what each holds, and that scripts read back exact bits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "core/edition_models.h"
#include "core/results_text.h"
#include "designer/outputs/json_writer.h"
#include "designer/outputs/record_writer.h"
#include "designer/text/number_text.h"
#include "tests/core/test_support.h"
#include "tests/designer/designer_test_support.h"

namespace velmarq::designer {
namespace {

using testing::Designed;
using testing::Written;

// The parameter is the edition, read with GetParam() both for the record and for the layout, so
// that the two agree within a test.
class EachEdition : public ::testing::TestWithParam<Edition> {};

// The expected text is built from the same record's state, so this checks what the writer does to
// the text and not the figures in it.
TEST_P(EachEdition, TextIsTheWindowsTenLinesWithLineFeeds) {
    const DesignRecord record = Designed(GetParam(), InitialEntryTexts());
    RunLayout layout{GetParam(), false, true, {}};
    std::string expected;
    // The results text gets one line feed at its end, and dropping each carriage return turns its
    // line ends into bare line feeds. The writer's output must match to the last byte, so a
    // missing or doubled final line end fails too.
    for (const char c : BuildResultsText(record.state) + "\n") {
        if (c != '\r') expected += c;
    }
    EXPECT_EQ(Written(OutputFormat::Text, layout, {record}), expected);
}

// The numbers are compared with EXPECT_EQ and no tolerance: a value written with too few digits
// would parse to a neighbouring double and fail.
TEST_P(EachEdition, JsonReadsBackTheExactBitsOfEveryValue) {
    const DesignRecord record = Designed(GetParam(), velmarq::testing::Entries("305 m"));
    RunLayout layout{GetParam(), false, true, {}};
    const auto json = nlohmann::json::parse(Written(OutputFormat::Json, layout, {record}));
    const DesignState& s = record.state;
    const auto& d = json.at("Design");
    // The first element spells out std::pair because the type of the whole list is deduced from
    // it; the bare braces after it then convert to that type. Bias1 and Bias2 are worked out here
    // as offset over gain, and have to equal the written values to the last bit.
    for (const auto& [name, value] : {std::pair{"R3Ohms", s.R3Ohms},
                                      {"R4WiperOhms", s.R4WiperOhms},
                                      {"Gain1", s.Gain1},
                                      {"Gain2", s.Gain2},
                                      {"V3", s.V3},
                                      {"Offset1", s.Offset1},
                                      {"NextWiper", s.NextWiper},
                                      {"LoVin", s.LoVin},
                                      {"OverallGain", s.OverallGain},
                                      {"Bias1", s.Offset1 / s.Gain1},
                                      {"Bias2", s.Offset2 / s.Gain2},
                                      {"PressureRatio", s.PressureRatio}}) {
        EXPECT_EQ(d.at(name).get<double>(), value) << name;
    }
    EXPECT_EQ(json.at("Entries").at("Elevation").at("Typed"), "305 m");
    // 305 m is about 1000.656 ft. The Value is in feet while Typed keeps the text with its unit.
    // Exact equality holds as long as the conversion is this one division by 0.3048; multiplying
    // by a rounded reciprocal could land on another double.
    EXPECT_EQ(json.at("Entries").at("Elevation").at("Value").get<double>(), 305 / 0.3048);
    EXPECT_EQ(json.at("PassCount"), s.PassCount);
    EXPECT_EQ(json.at("Settled"), true);
    EXPECT_EQ(json.at("ResultsText").size(), 10U);
    // rfind with position 0 can match at the start alone, so a result of 0 means that the line
    // begins with this text.
    EXPECT_EQ(json.at("ResultsText")[0].get<std::string>().rfind("R3 = ", 0), 0U);
    // For the other editions the key must be absent altogether; a null under that name would fail
    // here.
    EXPECT_EQ(d.contains("Stage2LegA"), GetParam() == Edition::E30);
}

INSTANTIATE_TEST_SUITE_P(Editions, EachEdition, ::testing::ValuesIn(kEditions),
                         [](const auto& edition) {
                             // The suffix becomes part of the test's name, where GoogleTest takes
                             // letters, digits and underscores, and each edition needs a different
                             // one. Hence the number behind a plain word.
                             return "edition" + std::to_string(EditionNumber(edition.param));
                         });

// The flag is cleared by hand, which spares the test from finding entries that really run into the
// cap. The key has to be there and hold false, as at() throws when it is missing.
TEST(Json, SaysWhenTheIterationStoppedAtTheCap) {
    DesignRecord record = Designed(Edition::E20, InitialEntryTexts());
    record.settled = false;
    RunLayout layout{Edition::E20, false, true, {}};
    EXPECT_EQ(nlohmann::json::parse(Written(OutputFormat::Json, layout, {record})).at("Settled"),
              false);
}

// The two next wipers lie half a tolerance and two tolerances above the wiper, well clear of the
// limit on either side, so rounding cannot decide the outcome. The limit itself is the next
// test's.
TEST(Settled, IsTheConvergenceTestOfTheLastPass) {
    DesignState state;
    state.Wiper = 0.4;
    state.NextWiper = 0.4 * (1 + 0.5 * kWiperTolerance);
    EXPECT_TRUE(Settled(state));
    state.NextWiper = 0.4 * (1 + 2 * kWiperTolerance);
    EXPECT_FALSE(Settled(state));
}

TEST(Settled, HoldsAtARelativeChangeOfExactlyTheToleranceAndNotOneStepBeyond) {
    // A change of 3 x 2^-14 against a next wiper near 1.83: there the doubles lie closer than
    // the tolerance's own, so one of them gives a quotient that rounds to the tolerance itself.
    // The iteration goes on only while the change is larger than the tolerance: that one settled.
    const double change = std::ldexp(3.0, -14);
    // The change divided by the tolerance is the next wiper wanted, but rounding in this division
    // can leave the quotient change / next a step beside the tolerance.
    double next = change / kWiperTolerance;
    // Walks one double at a time: a quotient above the tolerance needs a larger divisor, so next
    // moves towards 2, otherwise towards 1. The 64 steps keep the loop finite; if none of them
    // hits the tolerance, the ASSERT_EQ below stops the test.
    for (int step = 0; step < 64 && change / next != kWiperTolerance; ++step) {
        next = std::nextafter(next, change / next > kWiperTolerance ? 2.0 : 1.0);
    }
    DesignState state;
    state.NextWiper = next;
    state.Wiper = next - change;  // exact: both are whole multiples of 2^-52 in [1, 2)
    // Confirms the premise with the change taken relative to the next wiper, not to the present
    // one. Were the quotient a step off, the expectation after it would no longer be about the
    // limit itself.
    ASSERT_EQ(std::fabs(state.NextWiper - state.Wiper) / state.NextWiper, kWiperTolerance);
    EXPECT_TRUE(Settled(state));
    // Between 1 and 2 neighbouring doubles are 2^-52 apart, so the change grows by just that much,
    // enough to lift the quotient above the tolerance.
    state.Wiper = std::nextafter(state.Wiper, 0.0);  // one step further from the next wiper
    ASSERT_GT(std::fabs(state.NextWiper - state.Wiper) / state.NextWiper, kWiperTolerance);
    EXPECT_FALSE(Settled(state));
    // This sum is exact as well, being still below 2, so the size of the change and its quotient
    // are the same as in the first case and only the sign differs.
    state.Wiper = next + change;  // a wiper that moved the other way counts the same
    EXPECT_TRUE(Settled(state));
}

TEST(Csv, QuotesOnlyWhatNeedsItAndKeepsTheFaultedRowsTypedEntries) {
    DesignRecord good = Designed(Edition::E30, velmarq::testing::Entries("100 m"));
    // The comma forces quotes around the field, and the quotes inside it must then be doubled: the
    // row holds "Summit, ""North""".
    good.site = "Summit, \"North\"";
    good.line = 2;
    // Both pressures are 28, one typed with its unit and one without. Their span is therefore
    // zero, which is what the division by zero in the expected error comes from.
    DesignRecord bad = Designed(Edition::E30, velmarq::testing::Entries("0", "28", "28 inHg"));
    bad.site = "Flat";
    bad.line = 3;
    // The first flag is what puts line and site in front of the other columns; the header test
    // below leaves it off and finds elevation_ft first.
    RunLayout layout{Edition::E30, true, false, {}};
    const std::string csv = Written(OutputFormat::Csv, layout, {good, bad});
    // The CSV rows end in carriage return and line feed, unlike the text output, so the search has
    // to be for both characters.
    const std::size_t firstEnd = csv.find("\r\n");
    const std::string header = csv.substr(0, firstEnd);
    EXPECT_EQ(header.rfind("line,site,elevation_ft,lo_baro_inhg,", 0), 0U) << header;
    EXPECT_TRUE(
        header.ends_with(",PassCount,Settled,elevation_typed,lo_baro_typed,"
                         "hi_baro_typed,lo_volt_typed,hi_volt_typed,warnings,error"))
        << header;
    // Takes what lies between the first two line ends: the start skips the two characters of the
    // header's own line end, and the length is counted from there.
    const std::string row = csv.substr(firstEnd + 2, csv.find("\r\n", firstEnd + 2) - firstEnd - 2);
    // 100 m appears in the number column as feet, about 328.08, in the same shortest form that
    // Shortest gives, while the typed column at the row's end keeps "100 m". R3Ohms follows as the
    // first of the results.
    EXPECT_EQ(row.rfind("2,\"Summit, \"\"North\"\"\"," + Shortest(100 / 0.3048) +
                            ",28,31,1.25,8.25," + Shortest(good.state.R3Ohms) + ",",
                        0),
              0U)
        << row;
    EXPECT_TRUE(row.ends_with(",true,100 m,28,31,1.25,8.25,,")) << row;  // no warnings, no error
    // A faulted row leaves every number empty: what was typed, units and all, has its own columns.
    // (the entries' numbers, the ten results, PassCount and Settled all empty)
    EXPECT_NE(csv.find("\r\n3,Flat," + std::string(5 + 10 + 2, ',') +
                       "0,28,28 inHg,1.25,8.25,,"
                       "Division by zero while computing OverallGain.\r\n"),
              std::string::npos)
        << csv;
    // every row has as many fields as the header (no field here holds a quoted comma but one)
    const auto commas = [](const std::string& line) {
        return std::count(line.begin(), line.end(), ',');
    };
    // The header has 2 + 5 + 10 + 2 + 5 + 2 = 26 columns and so 25 commas; the good row has 26,
    // one of them inside the site's quotes.
    EXPECT_EQ(commas(row) - 1, commas(header));
}

TEST(Csv, HeaderNamesEveryColumnInItsPlace) {
    // The header is what scripts read by position: it changes only on purpose.
    const StandardValueRequest request{Series::E24, SinglePart(3300)};
    // A series together with a part of one's own brings in both groups of candidate columns,
    // nearest_ and given_.
    const RunLayout layout{Edition::E20, true, false, {.standard = request}};
    // With no records the columns can come from the layout alone. The comparison is with the whole
    // output, so it also shows that nothing follows the header.
    const std::string csv = Written(OutputFormat::Csv, layout, {});
    EXPECT_EQ(csv,
              "line,site,elevation_ft,lo_baro_inhg,hi_baro_inhg,lo_volt,hi_volt,"
              "R3Ohms,R4WiperOhms,LoVin,HiVin,Gain1,Gain2,OverallGain,V3,Bias1,Bias2,"
              "PassCount,Settled,"
              "nearest_R3Ohms,nearest_Trimmable,nearest_R4WiperOhms,nearest_LoErrorMillivolts,"
              "nearest_HiErrorMillivolts,nearest_WorstErrorMillivolts,"
              "nearest_LoErrorHectopascals,nearest_HiErrorHectopascals,"
              "nearest_WorstErrorHectopascals,"
              "given_R3Ohms,given_Trimmable,given_R4WiperOhms,given_LoErrorMillivolts,"
              "given_HiErrorMillivolts,given_WorstErrorMillivolts,"
              "given_LoErrorHectopascals,given_HiErrorHectopascals,"
              "given_WorstErrorHectopascals,"
              "elevation_typed,lo_baro_typed,hi_baro_typed,lo_volt_typed,hi_volt_typed,"
              "warnings,error\r\n");
    // Without a request for standard values or a calibration, neither group of columns may appear,
    // not even empty.
    const std::string plain = Written(OutputFormat::Csv, {Edition::E30, false, false, {}}, {});
    EXPECT_EQ(plain.rfind("elevation_ft,", 0), 0U) << plain;
    EXPECT_EQ(plain.find("nearest_"), std::string::npos) << plain;
    EXPECT_EQ(plain.find("calibration_"), std::string::npos) << plain;

    // With a calibration asked for, its columns stand after the candidates'.
    DesignRequest calibrated{.standard = {Series::E96, std::nullopt}};
    calibrated.calibration.selectOnTest = true;
    const std::string withCalibration =
        Written(OutputFormat::Csv, {Edition::E30, false, false, calibrated}, {});
    // The text searched for begins at the last nearest_ column and ends at elevation_typed, which
    // fixes the neighbours on both sides as well as the order within. No given_ columns stand
    // between, since this request names no part of its own.
    EXPECT_NE(withCalibration.find(
                  "nearest_WorstErrorHectopascals,calibration_TestPressure,"
                  "calibration_TestPressureUnit,calibration_AtDesignPoint,calibration_R3Ohms,"
                  "calibration_R3FittedFrom,calibration_SetOutputVolts,calibration_Trimmable,"
                  "calibration_R4WiperOhms,calibration_MillivoltsPerOhm,"
                  "calibration_HectopascalsPerOhm,calibration_LoErrorMillivolts,"
                  "calibration_HiErrorMillivolts,calibration_LoErrorHectopascals,"
                  "calibration_HiErrorHectopascals,calibration_BestTestPressure,"
                  "calibration_BestLargestErrorMillivolts,calibration_BestLargestErrorHectopascals,"
                  "calibration_SecondPressure,calibration_SecondSetOutputVolts,"
                  "calibration_TestPressureAbsoluteHectopascals,"
                  "calibration_SecondPressureAbsoluteHectopascals,"
                  "calibration_LineMillivoltsPerHectopascal,"
                  "calibration_SelectOnTestRemainingLowMillivolts,"
                  "calibration_SelectOnTestRemainingHighMillivolts,"
                  "calibration_SelectOnTestWorstCaseRows,elevation_typed,"),
              std::string::npos)
        << withCalibration;
}

TEST(Json, KeepsItsKeysInTheRecordsOrder) {
    const StandardValueRequest request{Series::E12, std::nullopt};
    const DesignRecord record = Designed(Edition::E30, InitialEntryTexts(), request);
    // The plain json type sorts its keys by name, which would hide their order; ordered_json keeps
    // them as they were written.
    const auto json = nlohmann::ordered_json::parse(
        Written(OutputFormat::Json, {Edition::E30, false, true, {request}}, {record}));
    // Each name is followed by a space, hence the space at the end of every expected string.
    // Comparing one joined string catches a key that is missing, added or moved.
    const auto keys = [](const nlohmann::ordered_json& object) {
        std::string names;
        for (const auto& [key, value] : object.items()) names += key + ' ';
        return names;
    };
    EXPECT_EQ(keys(json),
              "Edition Entries Design PassCount Settled ResultsText StandardValues Warnings "
              "Error ");
    EXPECT_EQ(keys(json.at("Entries")), "Elevation LoBaro HiBaro LoVolt HiVolt ");
    EXPECT_EQ(keys(json.at("Entries").at("LoBaro")), "Typed Value Unit ");
    EXPECT_EQ(keys(json.at("Design")),
              "PressureRatio SiteInputs LoVolts HiVolts LoVin HiVin OverallGain DesignFraction "
              "DesignVin DesignVout SupplyVolts ChainA Stage1Feedback Stage1Base ChainB ChainC "
              "Stage2LegB Stage2LegA Wiper Gain1 Gain2 R3Factor Offset2 V3 Offset1 QuadA QuadB "
              "QuadC NextWiper R3Ohms R4WiperOhms Bias1 Bias2 ");
    EXPECT_EQ(keys(json.at("StandardValues")), "Series Model Candidates ");
    EXPECT_EQ(keys(json.at("StandardValues").at("Candidates")[1]),
              "Role R3Ohms Trimmable Wiper R4WiperOhms LoVolts HiVolts PredictedLoVolts "
              "PredictedHiVolts LoErrorMillivolts HiErrorMillivolts LoErrorPercentOfSpan "
              "HiErrorPercentOfSpan LoErrorHectopascals HiErrorHectopascals Tolerance "
              "WorstTrimmable WorstErrorMillivolts WorstErrorPercentOfSpan "
              "WorstErrorHectopascals ");
    // The initial entries span 7000 mV over 3 inHg of reading: 7000 / (3 x 33.8639) mV per hPa.
    const double millivoltsPerHectopascal = 7000 / (3 * 33.8639);
    // 7000 mV over 101.5917 hPa is about 68.9 mV per hPa, so an error of 68.9 mV must read as
    // about 1 hPa. The tolerance of 1e-12 allows for the same conversion being rounded in a
    // different order.
    for (const auto& candidate : json.at("StandardValues").at("Candidates")) {
        for (const char* end : {"Lo", "Hi", "Worst"}) {
            EXPECT_NEAR(candidate.at(std::string(end) + "ErrorHectopascals").get<double>(),
                        candidate.at(std::string(end) + "ErrorMillivolts").get<double>() /
                            millivoltsPerHectopascal,
                        1e-12)
                << end;
        }
    }

    DesignRequest calibrated{.standard = request};
    calibrated.calibration.selectOnTest = true;
    // The same request goes to the design and to the layout below: the record must hold the
    // calibration, and the layout is told that it was asked for.
    const DesignRecord withCalibration = Designed(Edition::E30, InitialEntryTexts(), calibrated);
    const auto calibratedJson = nlohmann::ordered_json::parse(
        Written(OutputFormat::Json, {Edition::E30, false, true, calibrated}, {withCalibration}));
    // The two added blocks stand between StandardValues and Warnings, and the keys around them
    // keep their order.
    EXPECT_EQ(keys(calibratedJson),
              "Edition Entries Design PassCount Settled ResultsText StandardValues Calibration "
              "SelectOnTest Warnings Error ");
    // These are the names of the CSV's calibration_ columns in the same order, with Model added at
    // the end. A change to one list is therefore likely to need the same change in the other.
    EXPECT_EQ(keys(calibratedJson.at("Calibration")),
              "TestPressure TestPressureUnit AtDesignPoint R3Ohms R3FittedFrom SetOutputVolts "
              "Trimmable R4WiperOhms MillivoltsPerOhm HectopascalsPerOhm LoErrorMillivolts "
              "HiErrorMillivolts LoErrorHectopascals HiErrorHectopascals BestTestPressure "
              "BestLargestErrorMillivolts BestLargestErrorHectopascals SecondPressure "
              "SecondSetOutputVolts TestPressureAbsoluteHectopascals "
              "SecondPressureAbsoluteHectopascals LineMillivoltsPerHectopascal "
              "SelectOnTestRemainingLowMillivolts SelectOnTestRemainingHighMillivolts "
              "SelectOnTestWorstCaseRows Model ");
    // SelectOnTest is an array of rows, of which the first is looked at; at(0) throws if there is
    // none.
    EXPECT_EQ(keys(calibratedJson.at("SelectOnTest").at(0)),
              "MeasuredErrorMillivolts Parts Connection Ohms RemainingErrorMillivolts "
              "RemainingErrorBasis RemainingErrorBoards Keep ");
}

TEST(Text, ShowsTheStandardValuesAndSaysWhenNoWiperTrims) {
    // 40 V wanted at the top: a 100 ohm R3 leaves stage 1 more to do than any wiper can.
    const EntryTexts entries = velmarq::testing::Entries("0", "28", "31", "1.25", "40");
    // 100 ohms is the part given by the user, which is shown after the three candidates from the
    // series even though it cannot work.
    const StandardValueRequest request{Series::E12, SinglePart(100)};
    const DesignRecord record = Designed(Edition::E20, entries, request);
    RunLayout layout{Edition::E20, false, true, {request}};
    const std::string text = Written(OutputFormat::Text, layout, {record});
    EXPECT_NE(text.find("Standard values for R3, E12 (10 %), by the program's circuit model:\n"
                        "R3 = 22000. Ohms, one below the nearest\n"),
              std::string::npos)
        << text;
    // In E12 the neighbours of 27 are 22 and 33. A candidate that can be trimmed has its wiper
    // resistance on an indented line of its own.
    EXPECT_NE(text.find("R3 = 27000. Ohms, the nearest\n  R4 wiper to GND = "), std::string::npos);
    EXPECT_NE(text.find("R3 = 33000. Ohms, one above the nearest\n"), std::string::npos);
    // The wiper's place is a fraction of the chain from 0 to 1, so -0.0457 lies off its end. The
    // candidate stays in the list with that figure as the reason, in place of a wiper resistance.
    EXPECT_NE(
        text.find("R3 = 100. Ohms, as given: no wiper position on the chain trims it (the model "
                  "would need -0.0457 of the chain)\n"),
        std::string::npos)
        << text;
}

}  // namespace
}  // namespace velmarq::designer
