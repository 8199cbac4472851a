// The pages of the design sheet as the designer fills them, before anything is drawn: what the
// technician reads on each.
#include "designer/design_sheet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/edition_models.h"
#include "core/results_text.h"
#include "designer/board_parts.h"
#include "designer/number_text.h"
#include "designer/reading_units.h"
#include "designer/standard_values.h"
#include "tests/common/initial_results.h"
#include "tests/core/test_support.h"
#include "tests/designer/designer_test_support.h"

namespace velmarq::designer {
namespace {

using velmarq::testing::Entries;

const plot::SheetSection& Section(const std::vector<plot::SheetSection>& sections,
                                  const std::string& heading) {
    for (const plot::SheetSection& section : sections) {
        if (section.heading.starts_with(heading)) return section;
    }
    ADD_FAILURE() << "no section " << heading;
    static const plot::SheetSection none{"none"};
    return none;
}

plot::SheetPage PageOf(const DesignRecord& record, Edition edition,
                       const StandardValueRequest& request, std::uint64_t page = 1,
                       std::uint64_t pages = 1) {
    return DesignSheetPage(record, {ModelOf(edition), request, "sites.csv", page, pages});
}

DesignRecord SiteRecord(Edition edition, const std::string& name, const EntryTexts& typed,
                        const StandardValueRequest& request) {
    DesignRecord record;
    record.line = 7;
    record.site = name;
    record.typed = typed;
    RunDesign(record, ModelOf(edition), request, false);
    return record;
}

TEST(SheetPage, NamesTheSiteAndShowsTheEntriesAsTypedAndInBothUnitSystems) {
    const DesignRecord record =
        SiteRecord(Edition::E30, "Alpine Pass", Entries("1655 m", "950 hPa", "31", "1.25"), {});
    const plot::SheetPage page = PageOf(record, Edition::E30, {}, 3, 20);
    EXPECT_EQ(page.title, "Alpine Pass – Velmarq edition 30");
    EXPECT_NE(page.subtitle.find("sites.csv, line 7"), std::string::npos) << page.subtitle;
    EXPECT_NE(page.footer.find("page 3 of 20"), std::string::npos) << page.footer;

    const plot::SheetTable& entries = Section(page.left, "Entries").table;
    ASSERT_EQ(entries.rows.size(), 5U);
    // 1655 m / 0.3048 = 5429.790026 ft; 950 hPa / 33.8639 = 28.053475 inHg; 31 inHg = 1049.78 hPa
    EXPECT_EQ(entries.rows[0],
              (std::vector<std::string>{"Elevation", "1655 m", "5429.79 ft", "1655 m"}));
    EXPECT_EQ(entries.rows[1],
              (std::vector<std::string>{"LoBaro", "950 hPa", "28.0535 inHg", "950 hPa"}));
    EXPECT_EQ(entries.rows[2],
              (std::vector<std::string>{"HiBaro", "31", "31 inHg", "1049.78 hPa"}));
    EXPECT_EQ(entries.rows[3], (std::vector<std::string>{"LoVolt", "1.25", "1.25 V", "1.25 V"}));
}

class PageOfEdition : public ::testing::TestWithParam<Edition> {};

TEST_P(PageOfEdition, HoldsTheTenResultLinesAsTheWindowShowsThem) {
    const Edition edition = GetParam();
    // designed as for CSV, without the results text: the page makes its own
    const DesignRecord record = SiteRecord(edition, "Initial", InitialEntryTexts(), {});
    const plot::SheetPage page = PageOf(record, edition, {});
    const plot::SheetTable& results = Section(page.left, "Results").table;
    std::string lines;
    for (const auto& row : results.rows) {
        ASSERT_EQ(row.size(), 2U);
        if (!lines.empty()) lines += "\r\n";
        lines += row[0] + " = " + row[1];
    }
    EXPECT_EQ(lines, velmarq::testing::InitialResults(edition));
}

TEST_P(PageOfEdition, ListsR3AsFittedAndTheFixedPartsOfTheEditionsBoard) {
    const Edition edition = GetParam();
    const StandardValueRequest request{Series::E96, {}};
    const DesignRecord record = SiteRecord(edition, "Initial", InitialEntryTexts(), request);
    const plot::SheetPage page = PageOf(record, edition, request);
    const plot::SheetSection& parts = Section(page.right, "Parts");
    const double nearest = Ohms(Series::E96, *NearestByRatio(Series::E96, record.state.R3Ohms));
    ASSERT_FALSE(parts.table.rows.empty());
    EXPECT_EQ(parts.table.rows[0][0], "R3");
    EXPECT_EQ(parts.table.rows[0][1], Rounded(nearest / 1000) + " kΩ");
    EXPECT_EQ(parts.table.rows[0][2], "E96");
    EXPECT_EQ(parts.table.rows[0][3], "1 %");
    std::vector<std::string> names;
    for (const auto& row : parts.table.rows) names.push_back(row[0]);
    EXPECT_EQ(names, (std::vector<std::string>{"R3", "stage1-feedback", "stage1-base",
                                               "stage2-leg-a", "stage2-leg-b", "chain (trimmer)"}));
    EXPECT_EQ(parts.table.rows.back()[3], "10 %");
    EXPECT_NE(parts.notes.at(0).find("the nearest E96 value"), std::string::npos);

    // the trimmer's setting and the errors are those of that R3, as the text block gives them
    const Candidate& candidate = record.standard.candidates.at(1);
    ASSERT_EQ(candidate.trim.r3Ohms, nearest);
    EXPECT_NE(Section(page.right, "Trimmer")
                  .lines.at(0)
                  .find("R4 wiper to GND = " + FormatMasked(candidate.trim.r4WiperOhms, kOhmsMask)),
              std::string::npos);
    const plot::SheetTable& errors = Section(page.across, "Errors").table;
    ASSERT_EQ(errors.rows.size(), 2U);
    EXPECT_EQ(errors.rows[0][4], Signed(candidate.trim.loErrorMillivolts, 3) + " mV");
    EXPECT_EQ(errors.rows[1][4], Signed(candidate.trim.hiErrorMillivolts, 3) + " mV");
    EXPECT_TRUE(page.figure.has_value());
}

TEST_P(PageOfEdition, SaysHowToCalibrateAtTheEditionsDesignPointAndWhatToExpectAtTheOtherEnd) {
    const Edition edition = GetParam();
    const StandardValueRequest request{Series::E24, {}};
    const DesignRecord record =
        SiteRecord(edition, "Harbour", Entries("0", "950 hPa", "1050 hPa"), request);
    const plot::SheetPage page = PageOf(record, edition, request);
    const plot::SheetSection& steps = Section(page.across, "Calibration");
    EXPECT_TRUE(steps.numbered);
    ASSERT_EQ(steps.lines.size(), 4U);
    const Trim& trim = record.standard.candidates.at(1).trim;
    EXPECT_EQ(steps.lines[0].find("Fit R3 = " + Rounded(trim.r3Ohms / 1000) + " kΩ (5 %)"), 0U)
        << steps.lines[0];
    const bool low = ModelOf(edition).designEnd() == DesignEnd::Low;
    const std::string setAt =
        low ? "Apply LoBaro, 950 hPa (28.0535 inHg)" : "Apply HiBaro, 1050 hPa (31.0065 inHg)";
    EXPECT_EQ(steps.lines[2].find(setAt), 0U) << steps.lines[2];
    const std::string set = low ? "1.2500 V." : "8.2500 V.";
    EXPECT_TRUE(steps.lines[2].ends_with("until the output reads " + set)) << steps.lines[2];
    // the other end reads the designed output less the error the R3 fitted leaves there
    const double otherVolts = low ? trim.hiVolts : trim.loVolts;
    const double otherError = low ? trim.hiErrorMillivolts : trim.loErrorMillivolts;
    EXPECT_NEAR(otherVolts - otherError / 1000, low ? 8.25 : 1.25, 1e-12);
    EXPECT_NE(steps.lines[3].find("should read " + Fixed(otherVolts, 4) + " V"), std::string::npos)
        << steps.lines[3];
}

// With a test pressure and select on test, the steps are the calibration's own: the trim at the
// test pressure, then the second reading and its table.
TEST_P(PageOfEdition, GivesTheCalibrationAtTheTestPressureAndTheSelectOnTestTable) {
    const Edition edition = GetParam();
    StandardValueRequest request{Series::E96, {}};
    request.calibration.testPressure = ReadTyped("1013 hPa", "test pressure");
    request.calibration.selectOnTest = true;
    const DesignRecord record =
        SiteRecord(edition, "Harbour", Entries("0", "950 hPa", "1050 hPa"), request);
    ASSERT_TRUE(record.calibration.has_value());
    const Calibration& c = *record.calibration;
    const plot::SheetPage page = PageOf(record, edition, request);
    const plot::SheetSection& steps = Section(page.across, "Calibration at a test pressure");
    EXPECT_TRUE(steps.numbered);
    ASSERT_EQ(steps.lines.size(), 4U);
    EXPECT_EQ(steps.lines[2].find("Apply 1013 hPa (29.9139 inHg)"), 0U) << steps.lines[2];
    EXPECT_TRUE(steps.lines[2].ends_with("until the output reads " +
                                         Fixed(c.test.setOutputVolts, 4) + " V."))
        << steps.lines[2];
    EXPECT_EQ(steps.lines[3].find("Apply 950 hPa (28.0535 inHg)"), 0U) << steps.lines[3];
    const plot::SheetTable& table = Section(page.right, "Select on test").table;
    ASSERT_EQ(table.rows.size(), c.selectOnTest->rows.size());
    for (std::size_t i = 0; i < table.rows.size(); ++i) {
        const SelectOnTestRow& row = c.selectOnTest->rows[i];
        EXPECT_EQ(table.rows[i][0], Signed(row.measuredFromMillivolts, 1) + " to " +
                                        Signed(row.measuredToMillivolts, 1));
        EXPECT_EQ(table.rows[i][1].find(Rounded(row.r3.Ohms() / 1000) + " kΩ"), 0U);
    }
}

INSTANTIATE_TEST_SUITE_P(Editions, PageOfEdition, ::testing::ValuesIn(kEditions),
                         [](const auto& edition) {
                             return "edition" + std::to_string(EditionNumber(edition.param));
                         });

TEST(SheetPage, OfAFaultedSiteSaysWhatWentWrongAndDrawsNoPlots) {
    const DesignRecord record = SiteRecord(Edition::E20, "Typo", Entries("1OOO"), {});
    ASSERT_TRUE(record.fault.has_value());
    const plot::SheetPage page = PageOf(record, Edition::E20, {});
    EXPECT_EQ(page.title, "Typo – Velmarq edition 20");
    EXPECT_FALSE(page.figure.has_value());
    EXPECT_EQ(Section(page.left, "Entries").table.rows[0],
              (std::vector<std::string>{"Elevation", "1OOO", "–", "–"}));
    EXPECT_EQ(Section(page.right, "Not designed").lines.at(0), record.fault->what());

    DesignRecord malformed;
    malformed.line = 9;
    malformed.malformed = "a quote inside an unquoted field";
    const plot::SheetPage broken = PageOf(malformed, Edition::E20, {});
    EXPECT_EQ(broken.title, "Line 9 – Velmarq edition 20");
    EXPECT_NE(Section(broken.right, "Not designed").lines.at(0).find("Malformed line 9"),
              std::string::npos);
}

TEST(SheetPage, OfAnR3ThatNoWiperTrimsSaysToFitAnother) {
    const StandardValueRequest request{{}, SinglePart(100)};
    const DesignRecord record =
        SiteRecord(Edition::E20, "Far off", Entries("0", "28", "31", "1.25", "40"), request);
    const plot::SheetPage page = PageOf(record, Edition::E20, request);
    EXPECT_NE(Section(page.right, "Trimmer").lines.at(0).find("No wiper position"),
              std::string::npos);
    const plot::SheetSection& steps = Section(page.across, "Calibration");
    EXPECT_FALSE(steps.numbered);
    ASSERT_EQ(steps.lines.size(), 1U);
    EXPECT_EQ(steps.lines[0].find("Stop: no setting of the trimmer makes a board with R3 = 100 Ω"),
              0U)
        << steps.lines[0];
}

TEST(SheetPage, NamesTheDesignsOfASweepByTheirNumbers) {
    const DesignRecord record = testing::Designed(Edition::E30, Entries("500"));
    const plot::SheetPage page = DesignSheetPage(record, {ModelOf(Edition::E30), {}, "", 3, 21});
    EXPECT_EQ(page.title, "Design 3 of 21 – Velmarq edition 30");
    const plot::SheetPage one = DesignSheetPage(record, {ModelOf(Edition::E30), {}, "", 1, 1});
    EXPECT_EQ(one.title, "Velmarq edition 30 design");
}

TEST(BoardPartsToFit, NamesJoinedPartsOfR3ByLetterAndKeepsTheSeriesOfASearch) {
    const StandardValueRequest request{Series::E96, {}};
    const DesignRecord record = testing::Designed(Edition::E30, InitialEntryTexts(), request);
    const FittedR3 joined{
        {{1500, 243, 100000}, Connection::SeriesParallel}, FittedFrom::BestOption, 0.01};
    const std::vector<BoardPartToFit> parts =
        BoardPartsToFit(record.state, ModelOf(Edition::E30), joined, request);
    ASSERT_GE(parts.size(), 3U);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(parts[i].name, std::string("R3") + static_cast<char>('a' + i));
        EXPECT_EQ(parts[i].ohms, joined.r3.partsOhms[i]);
        EXPECT_EQ(parts[i].series, Series::E96);
        EXPECT_EQ(parts[i].tolerance, 0.01);
        EXPECT_FALSE(parts[i].trimmer);
    }
    EXPECT_TRUE(parts.back().trimmer);
    EXPECT_EQ(parts.back().name, "chain");

    const FittedR3 given{SinglePart(3480), FittedFrom::Given, 0.01};
    EXPECT_EQ(BoardPartsToFit(record.state, ModelOf(Edition::E30), given, request)[0].series,
              std::nullopt)
        << "a part the user has is no series' value";
}

}  // namespace
}  // namespace velmarq::designer
