// The three outputs of a design record: what each holds, and that scripts read back exact bits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "core/edition_models.h"
#include "core/results_text.h"
#include "designer/json_writer.h"
#include "designer/number_text.h"
#include "designer/record_writer.h"
#include "tests/core/test_support.h"
#include "tests/designer/designer_test_support.h"

namespace velmarq::designer {
namespace {

// Writes `records` in `format` into a string through a temporary file.
std::string Written(OutputFormat format, const RunLayout& layout,
                    const std::vector<DesignRecord>& records) {
    std::FILE* file = std::tmpfile();
    {
        OutputSink sink(file);
        auto writer = MakeRecordWriter(format, layout, sink);
        writer->Begin();
        for (const DesignRecord& record : records) writer->Write(record);
        writer->End();
        EXPECT_NO_THROW(sink.Finish());
    }
    std::string text(static_cast<std::size_t>(std::ftell(file)), '\0');
    std::rewind(file);
    EXPECT_EQ(std::fread(text.data(), 1, text.size(), file), text.size());
    std::fclose(file);
    return text;
}

using testing::Designed;

class EachEdition : public ::testing::TestWithParam<Edition> {};

TEST_P(EachEdition, TextIsTheWindowsTenLinesWithLineFeeds) {
    const DesignRecord record = Designed(GetParam(), InitialEntryTexts());
    RunLayout layout{GetParam(), false, true, {}};
    std::string expected;
    for (const char c : BuildResultsText(record.state) + "\n") {
        if (c != '\r') expected += c;
    }
    EXPECT_EQ(Written(OutputFormat::Text, layout, {record}), expected);
}

TEST_P(EachEdition, JsonReadsBackTheExactBitsOfEveryValue) {
    const DesignRecord record = Designed(GetParam(), velmarq::testing::Entries("305 m"));
    RunLayout layout{GetParam(), false, true, {}};
    const auto json = nlohmann::json::parse(Written(OutputFormat::Json, layout, {record}));
    const DesignState& s = record.state;
    const auto& d = json.at("Design");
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
    EXPECT_EQ(json.at("Entries").at("Elevation").at("Value").get<double>(), 305 / 0.3048);
    EXPECT_EQ(json.at("PassCount"), s.PassCount);
    EXPECT_EQ(json.at("Settled"), true);
    EXPECT_EQ(json.at("ResultsText").size(), 10U);
    EXPECT_EQ(json.at("ResultsText")[0].get<std::string>().rfind("R3 = ", 0), 0U);
    EXPECT_EQ(d.contains("Stage2LegA"), GetParam() == Edition::E30);
}

INSTANTIATE_TEST_SUITE_P(Editions, EachEdition, ::testing::ValuesIn(kEditions),
                         [](const auto& edition) {
                             return "edition" + std::to_string(EditionNumber(edition.param));
                         });

TEST(Json, SaysWhenTheIterationStoppedAtTheCap) {
    DesignRecord record = Designed(Edition::E20, InitialEntryTexts());
    record.settled = false;
    RunLayout layout{Edition::E20, false, true, {}};
    EXPECT_EQ(nlohmann::json::parse(Written(OutputFormat::Json, layout, {record})).at("Settled"),
              false);
}

TEST(Settled, IsTheConvergenceTestOfTheLastPass) {
    DesignState state;
    state.Wiper = 0.4;
    state.NextWiper = 0.4 * (1 + 0.5 * kWiperTolerance);
    EXPECT_TRUE(Settled(state));
    state.NextWiper = 0.4 * (1 + 2 * kWiperTolerance);
    EXPECT_FALSE(Settled(state));
}

TEST(Json, WritesDoublesInTheirShortestRoundTripForm) {
    std::string out;
    AppendJson(out,
               nlohmann::ordered_json{
                   {"a", 0.1}, {"b", 1e-5}, {"c", 5e-324}, {"d", 3420.475105985075}, {"e", 2}});
    EXPECT_EQ(out, R"({"a":0.1,"b":1e-05,"c":5e-324,"d":3420.475105985075,"e":2})");
}

TEST(Json, WritesAFigureThatIsNotFiniteAsNull) {
    // a candidate's volts overflow for a wanted output near the top of the doubles
    std::string out;
    AppendJson(out, nlohmann::ordered_json{{"a", HUGE_VAL}, {"b", -HUGE_VAL}, {"c", std::nan("")}});
    EXPECT_EQ(out, R"({"a":null,"b":null,"c":null})");
}

TEST(Csv, QuotesOnlyWhatNeedsItAndKeepsTheFaultedRow) {
    DesignRecord good = Designed(Edition::E30, InitialEntryTexts());
    good.site = "Summit, \"North\"";
    good.line = 2;
    DesignRecord bad = Designed(Edition::E30, velmarq::testing::Entries("0", "28", "28"));
    bad.site = "Flat";
    bad.line = 3;
    RunLayout layout{Edition::E30, true, false, {}};
    const std::string csv = Written(OutputFormat::Csv, layout, {good, bad});
    const std::size_t firstEnd = csv.find("\r\n");
    const std::string header = csv.substr(0, firstEnd);
    EXPECT_EQ(header.rfind("line,site,elevation_ft,lo_baro_inhg,", 0), 0U) << header;
    EXPECT_TRUE(header.ends_with(",PassCount,Settled,warnings,error")) << header;
    const std::string row = csv.substr(firstEnd + 2, csv.find("\r\n", firstEnd + 2) - firstEnd - 2);
    EXPECT_EQ(row.rfind("2,\"Summit, \"\"North\"\"\",0,28,31,1.25,8.25," +
                            Shortest(good.state.R3Ohms) + ",",
                        0),
              0U)
        << row;
    EXPECT_TRUE(row.ends_with(",6,true,,")) << row;  // no warnings, no error
    EXPECT_NE(csv.find("3,Flat,0,28,28,1.25,8.25,"), std::string::npos) << csv;
    EXPECT_TRUE(csv.ends_with(",Division by zero while computing OverallGain.\r\n")) << csv;
    // every row has as many fields as the header (no field here holds a quoted comma but one)
    const auto commas = [](const std::string& line) {
        return std::count(line.begin(), line.end(), ',');
    };
    EXPECT_EQ(commas(row) - 1, commas(header));
}

TEST(Text, ShowsTheStandardValuesAndSaysWhenNoWiperTrims) {
    // 40 V wanted at the top: a 100 ohm R3 leaves stage 1 more to do than any wiper can.
    const EntryTexts entries = velmarq::testing::Entries("0", "28", "31", "1.25", "40");
    const StandardValueRequest request{Series::E12, 100.0};
    const DesignRecord record = Designed(Edition::E20, entries, request);
    RunLayout layout{Edition::E20, false, true, request};
    const std::string text = Written(OutputFormat::Text, layout, {record});
    EXPECT_NE(text.find("Standard values for R3, E12 (10 %), by the program's circuit model:\n"
                        "R3 = 22000. Ohms, one below the nearest\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("R3 = 27000. Ohms, the nearest\n  R4 wiper to GND = "), std::string::npos);
    EXPECT_NE(text.find("R3 = 33000. Ohms, one above the nearest\n"), std::string::npos);
    EXPECT_NE(
        text.find("R3 = 100. Ohms, as given: no wiper position on the chain trims it (the model "
                  "would need -0.0457 of the chain)\n"),
        std::string::npos)
        << text;
}

}  // namespace
}  // namespace velmarq::designer
