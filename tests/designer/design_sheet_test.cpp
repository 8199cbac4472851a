// The pages of the design sheet as the designer fills them, before anything is drawn: what the
// technician reads on each.
#include "designer/sheet/design_sheet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "core/edition_models.h"
#include "core/results_text.h"
#include "designer/entries/ohms_text.h"
#include "designer/entries/reading_units.h"
#include "designer/parts/r3_combination.h"
#include "designer/parts/standard_values.h"
#include "designer/sheet/board_parts.h"
#include "designer/text/number_text.h"
#include "designer/tolerance/yield_interval.h"
#include "tests/common/initial_results.h"
#include "tests/core/test_support.h"
#include "tests/designer/designer_test_support.h"

namespace velmarq::designer {
namespace {

using velmarq::testing::Entries;

// Returns the first section whose heading starts with the given text, so "Errors" finds "Errors
// with R3 = …, trimmed" and callers needn't spell out the variable part. When two headings share a
// prefix, the earlier one wins. The result refers into the vector passed in, so that vector must
// outlive it. A miss records a non-fatal failure and returns a static section, so the reference
// stays valid after the call.
const plot::SheetSection& Section(const std::vector<plot::SheetSection>& sections,
                                  const std::string& heading) {
    for (const plot::SheetSection& section : sections) {
        if (section.heading.starts_with(heading)) return section;
    }
    ADD_FAILURE() << "no section " << heading;
    static const plot::SheetSection none{"none"};
    return none;
}

// The sections of what follows a page on pages of its own.
std::vector<plot::SheetSection> FurtherSections(const plot::SheetPage& page) {
    // The sections are copied in page order and their figures are left behind. Since Section
    // returns a reference into its argument, a caller must keep this vector in a named variable
    // for as long as it uses what Section found.
    std::vector<plot::SheetSection> sections;
    for (const plot::SheetItem& item : page.further) sections.push_back(item.section);
    return sections;
}

// The request passed here has to be the one the record was designed with, because the page is
// built from both. The source name is fixed as "sites.csv", which the subtitle check relies on,
// and a page stands as 1 of 1 unless the test says otherwise.
plot::SheetPage PageOf(const DesignRecord& record, Edition edition,
                       const StandardValueRequest& request, std::uint64_t page = 1,
                       std::uint64_t pages = 1) {
    return DesignSheetPage(record, {ModelOf(edition), request, "sites.csv", page, pages});
}

DesignRecord SiteRecord(Edition edition, const std::string& name, const EntryTexts& typed,
                        const DesignRequest& request) {
    DesignRecord record;
    record.line = 7;
    record.site = name;
    record.typed = typed;
    RunDesign(record, ModelOf(edition), request, false);
    return record;
}

// For tests that ask only for standard values: the request is wrapped in a DesignRequest whose
// calibration and tolerance parts keep their defaults, so the page holds neither a tolerance table
// nor a test pressure.
DesignRecord SiteRecord(Edition edition, const std::string& name, const EntryTexts& typed,
                        const StandardValueRequest& standard) {
    return SiteRecord(edition, name, typed, DesignRequest{.standard = standard});
}

TEST(SheetPage, NamesTheSiteAndShowsTheEntriesAsTypedAndInBothUnitSystems) {
    const DesignRecord record = SiteRecord(
        Edition::E30, "Alpine Pass", Entries("1655 m", "950 hPa", "31", "1.25"), DesignRequest{});
    // Page 3 of 20 differs from the helper's defaults, so the footer check can't pass on a page
    // number that was left unset.
    const plot::SheetPage page = PageOf(record, Edition::E30, {}, 3, 20);
    EXPECT_EQ(page.title, "Alpine Pass – Velmarq edition 30");
    EXPECT_NE(page.subtitle.find("sites.csv, line 7"), std::string::npos) << page.subtitle;
    EXPECT_NE(page.footer.find("page 3 of 20"), std::string::npos) << page.footer;

    const plot::SheetTable& entries = Section(page.left, "Entries").table;
    // Asserted before indexing, since the rows below are read by position. Each row holds the
    // name, the text as typed, then the two unit systems.
    ASSERT_EQ(entries.rows.size(), 5U);
    // 1655 m / 0.3048 = 5429.790026 ft; 950 hPa / 33.8639 = 28.053475 inHg; 31 inHg = 1049.78 hPa
    EXPECT_EQ(entries.rows[0],
              (std::vector<std::string>{"Elevation", "1655 m", "5429.79 ft", "1655 m"}));
    EXPECT_EQ(entries.rows[1],
              (std::vector<std::string>{"LoBaro", "950 hPa", "28.0535 inHg", "950 hPa"}));
    // An entry typed without a unit keeps its bare text in the second column, while the other two
    // show that it was read as inHg: 31 × 33.8639 = 1049.78 hPa.
    EXPECT_EQ(entries.rows[2],
              (std::vector<std::string>{"HiBaro", "31", "31 inHg", "1049.78 hPa"}));
    // Volts belong to both unit systems, so the last two columns repeat the same text.
    EXPECT_EQ(entries.rows[3], (std::vector<std::string>{"LoVolt", "1.25", "1.25 V", "1.25 V"}));
}

// Runs each of its tests once per edition in kEditions. The instantiation stands further down,
// after the tests that use it.
class PageOfEdition : public ::testing::TestWithParam<Edition> {};

TEST_P(PageOfEdition, HoldsTheTenResultLinesAsTheWindowShowsThem) {
    const Edition edition = GetParam();
    // designed as for CSV, without the results text: the page makes its own
    const DesignRecord record =
        SiteRecord(edition, "Initial", InitialEntryTexts(), DesignRequest{});
    const plot::SheetPage page = PageOf(record, edition, {});
    const plot::SheetTable& results = Section(page.left, "Results").table;
    // The table is turned back into the window's text, "name = value" per row, so one comparison
    // covers the names, values, order and number of lines at once.
    std::string lines;
    for (const auto& row : results.rows) {
        ASSERT_EQ(row.size(), 2U);
        // The line break goes in front of every row but the first, so the joined text has none at
        // its end and can equal the expected text exactly.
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
    // Works out the expected R3 apart from the page: NearestByRatio gives a position in the series
    // for the designed ohms, and Ohms turns that position into the part's value.
    const double nearest = Ohms(Series::E96, *NearestByRatio(Series::E96, record.state.R3Ohms));
    ASSERT_FALSE(parts.table.rows.empty());
    EXPECT_EQ(parts.table.rows[0][0], "R3");
    // The value is written in kΩ, hence the division by 1000: a 3480 Ω part is compared as 3.48
    // before the unit is added.
    EXPECT_EQ(parts.table.rows[0][1], Rounded(nearest / 1000) + " kΩ");
    EXPECT_EQ(parts.table.rows[0][2], "E96");
    // The tolerance follows the series asked for: 1 % for E96 here, 5 % for E24 in the calibration
    // test below.
    EXPECT_EQ(parts.table.rows[0][3], "1 %");
    std::vector<std::string> names;
    for (const auto& row : parts.table.rows) names.push_back(row[0]);
    // Comparing the whole list fixes the order too: R3 first, then the four fixed resistors, and
    // the trimmer chain last, which is why rows.back() can be used for its 10 %.
    EXPECT_EQ(names, (std::vector<std::string>{"R3", "stage1-feedback", "stage1-base",
                                               "stage2-leg-a", "stage2-leg-b", "chain (trimmer)"}));
    EXPECT_EQ(parts.table.rows.back()[3], "10 %");
    EXPECT_NE(parts.notes.at(0).find("the nearest E96 value"), std::string::npos);

    // the trimmer's setting and the errors are those of that R3, as the text block gives them
    const Candidate& candidate = record.standard.candidates.at(1);
    // Guards the checks that follow: they take the wiper and the errors from this candidate, which
    // only means something if it is the same R3 that the Parts table lists. Exact equality is
    // right because both values are the same entry of the series, not two roundings of it.
    ASSERT_EQ(candidate.trim.r3Ohms, nearest);
    EXPECT_NE(Section(page.right, "Trimmer")
                  .lines.at(0)
                  .find("R4 wiper to GND = " + FormatMasked(candidate.trim.r4WiperOhms, kOhmsMask)),
              std::string::npos);
    const plot::SheetTable& errors = Section(page.across, "Errors").table;
    ASSERT_EQ(errors.rows.size(), 2U);
    // Row 0 is the LoBaro end and row 1 the HiBaro end. The error in mV stands in the fifth column
    // with its sign and three decimals.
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
    // The lines are read by position below: 0 fits R3, 2 sets the trimmer, 3 tells what the other
    // end should read.
    ASSERT_EQ(steps.lines.size(), 4U);
    const DesignPointTrim& trim = record.standard.candidates.at(1).trim;
    // A find result of 0 means the line starts with this text, so whatever follows the tolerance
    // may change without failing the test.
    EXPECT_EQ(steps.lines[0].find("Fit R3 = " + Rounded(trim.r3Ohms / 1000) + " kΩ (5 %)"), 0U)
        << steps.lines[0];
    // The edition decides at which end the trimmer is set, so the pressure and voltage expected in
    // the step depend on it: 950 hPa and 1.2500 V when the low end is the design point, 1050 hPa
    // and 8.2500 V otherwise.
    const bool low = ModelOf(edition).designEnd() == DesignEnd::Low;
    const std::string setAt =
        low ? "Apply LoBaro, 950 hPa (28.0535 inHg)" : "Apply HiBaro, 1050 hPa (31.0065 inHg)";
    EXPECT_EQ(steps.lines[2].find(setAt), 0U) << steps.lines[2];
    const std::string set = low ? "1.2500 V." : "8.2500 V.";
    EXPECT_TRUE(steps.lines[2].ends_with("until the output reads " + set)) << steps.lines[2];
    // the other end reads the designed output less the error the R3 fitted leaves there
    const double otherVolts = low ? trim.hiVolts : trim.loVolts;
    const double otherError = low ? trim.hiErrorMillivolts : trim.loErrorMillivolts;
    // Checks the sign convention: the error is the actual reading less the designed one. With an
    // error of +4 mV at the high end, hiVolts is 8.254, and 8.254 − 4 / 1000 gives back 8.25. The
    // small margin allows for floating-point rounding.
    EXPECT_NEAR(otherVolts - otherError / 1000, low ? 8.25 : 1.25, 1e-12);
    EXPECT_NE(steps.lines[3].find("should read " + Fixed(otherVolts, 4) + " V"), std::string::npos)
        << steps.lines[3];
}

// What --worst-case --boards 2000 --limit 0.5hPa ask of an E96 board.
DesignRequest ToleranceRequestOf(Series series) {
    // The tests look for these figures in the page's text: 2000 boards, seed 5 and ±0.5 hPa appear
    // in the heading and the note, so changing one here means changing the expected text as well.
    DesignRequest request{.standard = {series, {}}};
    request.tolerance.worstCase = true;
    request.tolerance.monteCarlo = MonteCarloAsked{
        .boards = 2000, .seed = 5, .limit = ErrorLimit{0.5, ErrorUnit::Hectopascals}};
    return request;
}

// "+12.345", "-0.500", "0.000": a figure as printf writes it at `places`, without a sign for
// zero.
std::string Printed(double value, int places) {
    char text[64];
    std::snprintf(text, sizeof text, "%+.*f", places, value);
    std::string printed = text;
    // A text made only of signs, zeros and the point is a rounded zero, and its sign is cut off:
    // −0.0004 at three places prints as "-0.000" and becomes "0.000". Any other digit keeps the
    // sign, as in "+0.001".
    if (printed.find_first_not_of("+-0.") == std::string::npos) printed.erase(0, 1);
    return printed;
}

TEST_P(PageOfEdition, WithTheToleranceAnalysisShowsTheRecordsWorstCaseRssAndBoards) {
    const Edition edition = GetParam();
    const DesignRequest request = ToleranceRequestOf(Series::E96);
    const DesignRecord record = SiteRecord(edition, "Harbour", InitialEntryTexts(), request);
    // These parts of the record are optional, and the code below dereferences them. Stopping here
    // gives a plain failure rather than a read of an empty optional.
    ASSERT_TRUE(record.tolerance && record.tolerance->worstCase && record.tolerance->monteCarlo);
    const ToleranceReport& report = *record.tolerance;
    const ErrorStatistics& mc = *report.monteCarlo;
    ASSERT_TRUE(mc.withinLimit && mc.lo && report.worstCase->hi && report.sensitivities);
    const plot::SheetPage page = PageOf(record, edition, request.standard);
    const plot::SheetSection& tolerances = Section(page.across, "Tolerances");

    // The yield with its 95 % interval, and what it is the yield of.
    const YieldInterval interval = WilsonInterval95(*mc.withinLimit, 2000);
    char yield[160];
    std::snprintf(yield, sizeof yield,
                  "Tolerances: %.1f %% (%.1f–%.1f %%) of boards within ±0.5 hPa after a trim at "
                  "the design point",
                  100.0 * static_cast<double>(*mc.withinLimit) / 2000, 100 * interval.lo,
                  100 * interval.hi);
    EXPECT_EQ(tolerances.heading, yield);
    EXPECT_EQ(tolerances.table.columns,
              (std::vector<std::string>{"At", "Worst case mV", "hPa", "RSS mV", "hPa", "Boards mV",
                                        "hPa"}));
    ASSERT_EQ(tolerances.table.rows.size(), 2U);
    // Millivolts of output per hectopascal, taken from the designed record. Dividing an error in
    // mV by it gives the hPa columns: at 70 mV per hPa, an error of +35 mV reads as +0.50 hPa.
    const double perHectopascal = ErrorScale(record.state).MillivoltsPerHectopascal();
    ASSERT_GT(perHectopascal, 0);  // a rising output: the ranges run the same way in both units
    // The low end is row 0 and the high end row 1; each pass picks the matching half of the worst
    // case, the boards and the RSS.
    for (const bool low : {true, false}) {
        const std::vector<std::string>& row = tolerances.table.rows[low ? 0 : 1];
        ASSERT_EQ(row.size(), 7U);
        EXPECT_EQ(row[0], low ? "LoBaro" : "HiBaro");
        const EndExtremes& worst = low ? *report.worstCase->lo : *report.worstCase->hi;
        const EndStatistics& boards = low ? *mc.lo : *mc.hi;
        const double rss =
            low ? *report.sensitivities->loRssMillivolts : *report.sensitivities->hiRssMillivolts;
        // mV at three places, hPa at two, as the errors above them
        const auto range = [&](double from, double to, double per) {
            // A divisor of 1 leaves the figures in millivolts and selects three places; the hPa
            // calls pass the slope and get two. Both ends of a range go through Printed, so an end
            // that rounds to zero has no sign.
            const int places = per == 1 ? 3 : 2;
            return Printed(from / per, places) + " to " + Printed(to / per, places);
        };
        EXPECT_EQ(row[1], range(worst.min.millivolts, worst.max.millivolts, 1));
        EXPECT_EQ(row[2], range(worst.min.millivolts, worst.max.millivolts, perHectopascal));
        // RSS is a size without direction, so the plus that Printed adds is dropped: "+12.345"
        // becomes "12.345". At or below 0.0005 mV, half of the last place, Printed has already
        // returned "0.000" without a sign, and cutting again would lose a digit.
        EXPECT_EQ(row[3], Printed(rss, 3).substr(rss > 5e-4 ? 1 : 0));
        // The first and third percentiles are the 0.135 and 99.865 % that the note names, which
        // hold the middle 99.73 % of the boards, as ±3 sigma does for a normal distribution.
        EXPECT_EQ(row[5], range(boards.percentiles[0], boards.percentiles[2], 1));
        EXPECT_EQ(row[6], range(boards.percentiles[0], boards.percentiles[2], perHectopascal));
    }
    // the end away from the design point has a real spread; the design point none, by the trim
    const bool designLow = ModelOf(edition).designEnd() == DesignEnd::Low;
    // Every simulated board is trimmed at the design point, so both extremes there round to zero,
    // and Printed's rule for zeros gives this exact text.
    EXPECT_EQ(tolerances.table.rows[designLow ? 0 : 1][1], "0.000 to 0.000");
    EXPECT_NE(tolerances.table.rows[designLow ? 1 : 0][1], "0.000 to 0.000");
    ASSERT_EQ(tolerances.notes.size(), 1U);
    EXPECT_NE(tolerances.notes[0].find("Worst case: " + std::to_string(report.worstCase->corners) +
                                       " corners"),
              std::string::npos)
        << tolerances.notes[0];
    EXPECT_NE(tolerances.notes[0].find("Boards: 0.135 to 99.865 % of 2000 (seed 5, uniform)"),
              std::string::npos)
        << tolerances.notes[0];

    // the error panel alone takes the room of the two, its legend naming each curve
    ASSERT_TRUE(page.figure.has_value());
    // Without the tolerance analysis the figure has two panels, as the next test checks; this
    // count shows that the wiper's panel gives way.
    ASSERT_EQ(page.figure->panels.size(), 1U);
    EXPECT_EQ(page.figure->panels[0].yLabel, "Error (mV)");
    EXPECT_TRUE(page.figure->panels[0].legend);
    EXPECT_TRUE(Section(page.across, "Errors").notes.empty()) << "R3 alone: the table says more";
}

TEST_P(PageOfEdition, WithoutToleranceRequestsKeepsItsSectionsAndBothPanels) {
    const Edition edition = GetParam();
    const StandardValueRequest request{Series::E96, {}};
    const DesignRecord record = SiteRecord(edition, "Harbour", InitialEntryTexts(), request);
    const plot::SheetPage page = PageOf(record, edition, request);
    std::vector<std::string> headings;
    // The headings are gathered in the order left, right, across, so the comparison below fails on
    // a section that is missing, added, renamed or moved to another column.
    for (const auto* sections : {&page.left, &page.right, &page.across}) {
        for (const plot::SheetSection& section : *sections) headings.push_back(section.heading);
    }
    // The R3 in the Errors heading is taken from the first row of the Parts table, which ties the
    // two sections to the same fitted value. It relies on Parts being the first section on the
    // right.
    EXPECT_EQ(headings, (std::vector<std::string>{
                            "Entries", "Results, as the window shows them", "Parts", "Trimmer",
                            "Errors with R3 = " + page.right[0].table.rows[0][1] + ", trimmed",
                            "Calibration"}));
    // The note on R3 being off by its tolerance belongs to pages without the analysis; with it,
    // the test above expects no notes here.
    EXPECT_NE(Section(page.across, "Errors").notes.at(0).find("R3 off by 1 %"), std::string::npos);
    ASSERT_TRUE(page.figure.has_value());
    ASSERT_EQ(page.figure->panels.size(), 2U);
    EXPECT_NE(page.figure->panels[0].curves.at(1).label.find("R4 wiper to GND"), std::string::npos);
}

// With a test pressure and select on test, the steps are the calibration's own: the trim at the
// test pressure, then the second reading and its table.
TEST_P(PageOfEdition, GivesTheCalibrationAtTheTestPressureAndTheSelectOnTestTable) {
    const Edition edition = GetParam();
    DesignRequest request{.standard = {Series::E96, {}}};
    // 1013 hPa lies between the two entries and equals neither, so the step for the test pressure
    // can't be confused with one made for a design point. In the page's text it is also 1013 /
    // 33.8639 = 29.9139 inHg.
    request.calibration.testPressure = ReadTyped("1013 hPa", "test pressure");
    request.calibration.selectOnTest = true;
    const DesignRecord record =
        SiteRecord(edition, "Harbour", Entries("0", "950 hPa", "1050 hPa"), request);
    ASSERT_TRUE(record.calibration.has_value());
    const Calibration& c = *record.calibration;
    const plot::SheetPage page = PageOf(record, edition, request.standard);
    const plot::SheetSection& steps = Section(page.across, "Calibration at a test pressure");
    EXPECT_TRUE(steps.numbered);
    ASSERT_EQ(steps.lines.size(), 5U);
    EXPECT_EQ(steps.lines[2].find("Apply 1013 hPa (29.9139 inHg)"), 0U) << steps.lines[2];
    EXPECT_TRUE(steps.lines[2].ends_with("until the output reads " +
                                         Fixed(c.test.setOutputVolts, 4) + " V."))
        << steps.lines[2];
    // The pressure of the second reading is given as entered, in inHg and as absolute pressure;
    // the last comes from the record, so the step has to agree with the calculation behind the
    // table.
    EXPECT_EQ(steps.lines[3].find("Apply 950 hPa (28.0535 inHg), " +
                                  Fixed(c.selectOnTest->secondAbsoluteHectopascals, 2) +
                                  " hPa absolute, from a pressure source"),
              0U)
        << steps.lines[3];
    EXPECT_EQ(steps.lines[4].find("Check: apply the pressures again"), 0U) << steps.lines[4];
    // Beside the parts when short, on a page of its own in two halves when longer: either way
    // every row, in order, its error read and its R3.
    const bool beside = std::any_of(page.right.begin(), page.right.end(),
                                    [](const auto& s) { return s.heading == "Select on test"; });
    // Kept in a local variable because the table below is a reference into it; calling
    // FurtherSections inside the Section call would leave that reference pointing at a destroyed
    // vector.
    const std::vector<plot::SheetSection> further = FurtherSections(page);
    const plot::SheetTable& table = Section(beside ? page.right : further, "Select on test").table;
    std::vector<std::vector<std::string>> shown;
    for (const std::vector<std::string>& cells : table.rows) shown.push_back(cells);
    if (!beside) {
        // The right half's rows follow the left half's.
        for (const std::vector<std::string>& cells : table.rows) {
            // In the two-half layout cells 0 to 2 are the left half, 3 is the gap and 4 to 6 the
            // right half. An empty cell 4 marks the unused place left by an odd count: five steps
            // make three table rows, and the right half adds only two.
            if (cells.size() > 4 && !cells[4].empty())
                shown.emplace_back(cells.begin() + 4, cells.end());
        }
    }
    // The sizes must match before the loop, which indexes both lists with the same number.
    ASSERT_EQ(shown.size(), c.selectOnTest->rows.size());
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const SelectOnTestRow& row = c.selectOnTest->rows[i];
        EXPECT_EQ(shown[i][0], Signed(row.measuredFromMillivolts, 1) + " to " +
                                   Signed(row.measuredToMillivolts, 1));
        EXPECT_EQ(shown[i][1].find(Rounded(row.r3.Ohms() / 1000) + " kΩ"), 0U) << shown[i][1];
    }
}

// The steps point to nothing that is not on the page: the station readings' volts only follow a
// test pressure, so only then does the trim's step offer a station's reading; and the trim's
// sensitivity gives a turn of R4 where the chain is sized as parts, the Trimmer section's own
// figure, instead of saying the trimmer is unknown.
struct StepsCase {
    // Also used as the end of the generated test name, so it may hold only letters, digits and
    // underscores.
    const char* name;
    bool testPressure;
    bool sizeTrimmer;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// StepsCase. Without it, a failing case would be printed as raw bytes instead of by its name.
void PrintTo(const StepsCase& steps, std::ostream* out) { *out << steps.name; }

class StepsOfEdition : public ::testing::TestWithParam<std::tuple<Edition, StepsCase>> {};

TEST_P(StepsOfEdition, PointOnlyToWhatThePageHolds) {
    const auto [edition, asked] = GetParam();
    DesignRequest request{.standard = {Series::E96, {}}};
    if (asked.testPressure)
        request.calibration.testPressure = ReadTyped("1013 hPa", "test pressure");
    // Select on test is on in all four cases, so the record has a calibration even when no test
    // pressure is given; the assertions below depend on that.
    request.calibration.selectOnTest = true;
    request.sizeTrimmer = asked.sizeTrimmer;
    const DesignRecord record =
        SiteRecord(edition, "Harbour", Entries("0", "950 hPa", "1050 hPa"), request);
    ASSERT_TRUE(record.calibration && record.calibration->test.wiper);
    ASSERT_EQ(record.trimmer.has_value(), asked.sizeTrimmer);
    const plot::SheetPage page = PageOf(record, edition, request.standard);
    // This prefix needs the longer heading of a worked-out calibration. The plain section, headed
    // just "Calibration", would not match and would be reported as missing.
    const plot::SheetSection& steps = Section(page.across, "Calibration at");
    std::string notes;
    // The notes are joined so that a phrase can be looked for without knowing which note holds it;
    // the line break keeps two notes from forming a match across their border.
    for (const std::string& note : steps.notes) notes += note + "\n";
    const bool stationsBelow = notes.find("For a station's reading") != std::string::npos;
    EXPECT_EQ(stationsBelow, asked.testPressure) << notes;
    // Compared with what the notes really hold rather than with the request, so the step and the
    // note it points to must appear together or be absent together.
    EXPECT_EQ(steps.lines.at(2).find("a station's reading: see below") != std::string::npos,
              stationsBelow)
        << steps.lines.at(2);
    // Tested in both directions: the remark must be there when the chain isn't sized and must be
    // gone when it is.
    EXPECT_EQ(notes.find("no figure per degree") != std::string::npos, !asked.sizeTrimmer) << notes;
    if (asked.sizeTrimmer) {
        const std::string turn =
            "one turn of R4 moves it " + Fixed(record.trimmer->millivoltsPerTurn, 3) + " mV";
        EXPECT_NE(notes.find(turn), std::string::npos) << turn << "\n" << notes;
        // the Trimmer section says the same figure
        std::string trimmer;
        for (const std::string& line : Section(page.right, "Trimmer").lines) trimmer += line;
        EXPECT_NE(trimmer.find(Fixed(record.trimmer->millivoltsPerTurn, 3) + " mV"),
                  std::string::npos)
            << trimmer;
        // and says of how many boards its margins are, as boards
        EXPECT_NE(trimmer.find("every one of the " + std::to_string(record.trimmer->needs.boards) +
                               " boards looked at"),
                  std::string::npos)
            << trimmer;
    }
}

// All four combinations of the two switches, so an effect of one that depends on the other shows
// up.
constexpr StepsCase kStepsCases[] = {
    {"AtTheDesignPoint", false, false},
    {"AtTheDesignPointWithTheChainSized", false, true},
    {"AtATestPressure", true, false},
    {"AtATestPressureWithTheChainSized", true, true},
};

INSTANTIATE_TEST_SUITE_P(Editions, StepsOfEdition,
                         ::testing::Combine(::testing::ValuesIn(kEditions),
                                            ::testing::ValuesIn(kStepsCases)),
                         [](const auto& named) {
                             // Gives names such as "edition30_AtATestPressure". Names must be
                             // unique within the suite, which holds as long as the case names
                             // differ.
                             return "edition" +
                                    std::to_string(EditionNumber(std::get<0>(named.param))) + "_" +
                                    std::get<1>(named.param).name;
                         });

// A table of many steps (two-part R3s correct 20 mV) stands on a page of its own in two halves,
// every row, the errors rising down the left half and on down the right, each joined R3 as a
// parts list writes it; with the boards' Monte Carlo and its limit, their histogram follows it.
class LongSelectOnTest : public ::testing::TestWithParam<std::tuple<Edition, bool>> {};

TEST_P(LongSelectOnTest, StandsOnAPageOfItsOwnInTwoHalvesOfBuildableParts) {
    const auto [edition, tolerances] = GetParam();
    DesignRequest request{.standard = {Series::E96, {}}};
    // Allowing two parts makes many more R3 values reachable, so the table's steps become finer
    // and more numerous; that is what pushes it off the main page.
    request.standard.r3Parts = 2;
    request.calibration.selectOnTest = true;
    if (tolerances) {
        request.tolerance.monteCarlo =
            MonteCarloAsked{.boards = 100, .limit = ErrorLimit{0.5, ErrorUnit::Hectopascals}};
    }
    const DesignRecord record = SiteRecord(edition, "Harbour", InitialEntryTexts(), request);
    ASSERT_TRUE(record.calibration && record.calibration->selectOnTest);
    const std::vector<SelectOnTestRow>& rows = record.calibration->selectOnTest->rows;
    // Makes sure that the case is a long table at all. If the steps became coarser, the layout
    // checks below would no longer test what they are meant to.
    ASSERT_GT(rows.size(), 20U);
    const plot::SheetPage page = PageOf(record, edition, request.standard);
    for (const auto* sections : {&page.left, &page.right, &page.across}) {
        for (const plot::SheetSection& section : *sections)
            EXPECT_NE(section.heading, "Select on test");
    }
    // The table always takes the first further item; the histogram is the second and is there only
    // when the Monte Carlo was asked for.
    ASSERT_EQ(page.further.size(), tolerances ? 2U : 1U);
    const plot::SheetItem& item = page.further[0];
    EXPECT_EQ(item.section.heading, "Select on test");
    EXPECT_FALSE(item.figure.has_value());
    const plot::SheetTable& table = item.section.table;
    ASSERT_EQ(table.columns.size(), 7U);
    // Rounded up, so the left half takes the extra row: 21 steps give 11 table rows, with steps 0
    // to 10 on the left and 11 to 20 on the right.
    const std::size_t half = (rows.size() + 1) / 2;
    ASSERT_EQ(table.rows.size(), half);
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const SelectOnTestRow& row = rows[k];
        // Reading goes down the left half and then down the right. With a half of 11, step 11 is
        // found in table row 0 starting at cell 4, and step 20 in row 9.
        const std::vector<std::string>& cells = table.rows[k % half];
        const std::size_t at = k < half ? 0 : 4;
        EXPECT_EQ(cells[at], Signed(row.measuredFromMillivolts, 1) + " to " +
                                 Signed(row.measuredToMillivolts, 1));
        // Only joined R3s are compared with the combination text; the rest of the cell is left
        // open, since the match is made at its start only.
        if (row.r3.partsOhms.size() > 1) {
            EXPECT_EQ(cells[at + 1].find(CombinationText(row.r3, OhmsWritten)), 0U)
                << cells[at + 1];
        }
        // The star marks a remaining range whose basis is the worst case; a range on another basis
        // must end without it, as the comparison is exact.
        EXPECT_EQ(cells[at + 2], Signed(row.remainingLowMillivolts, 1) + " to " +
                                     Signed(row.remainingHighMillivolts, 1) +
                                     (row.remainingBasis == RemainingBasis::WorstCase ? " *" : ""));
    }
    // An odd count leaves the right half's last row empty.
    if (rows.size() % 2 == 1) {
        EXPECT_EQ(table.rows.back()[4], "");
    }
    ASSERT_EQ(item.section.notes.size(), 1U);
    // The step that reads the table says where it is.
    const plot::SheetSection& steps = Section(page.across, "Calibration at");
    EXPECT_NE(steps.lines.at(3).find("Find it under Select on test (on a page of its own, after "
                                     "this one)"),
              std::string::npos)
        << steps.lines.at(3);
    if (tolerances) {
        const plot::SheetItem& boards = page.further[1];
        ASSERT_TRUE(boards.figure.has_value());
        EXPECT_EQ(boards.section.heading, "100 boards' error after the calibration");
        EXPECT_EQ(boards.figure->panels.size(), 2U);
        EXPECT_NE(boards.section.lines.at(0).find("the limit they pass by, ±0.5 hPa"),
                  std::string::npos)
            << boards.section.lines.at(0);
    }
}

INSTANTIATE_TEST_SUITE_P(Editions, LongSelectOnTest,
                         ::testing::Combine(::testing::ValuesIn(kEditions), ::testing::Bool()),
                         [](const auto& named) {
                             // The suffix appears only for the runs with tolerances, which is
                             // enough to keep the two names of each edition apart.
                             return "edition" +
                                    std::to_string(EditionNumber(std::get<0>(named.param))) +
                                    (std::get<1>(named.param) ? "_WithTolerances" : "");
                         });

// Standing after the last PageOfEdition test, this covers all of them; a new test in that suite
// runs for every edition without a change here.
INSTANTIATE_TEST_SUITE_P(Editions, PageOfEdition, ::testing::ValuesIn(kEditions),
                         [](const auto& edition) {
                             return "edition" + std::to_string(EditionNumber(edition.param));
                         });

TEST(SheetPage, OfAFaultedSiteSaysWhatWentWrongAndDrawsNoPlots) {
    // The elevation is typed with the letter O in place of zeros, so it can't be read as a number
    // and the record ends with a fault instead of a design.
    const DesignRecord record = SiteRecord(Edition::E20, "Typo", Entries("1OOO"), DesignRequest{});
    ASSERT_TRUE(record.fault.has_value());
    const plot::SheetPage page = PageOf(record, Edition::E20, {});
    EXPECT_EQ(page.title, "Typo – Velmarq edition 20");
    EXPECT_FALSE(page.figure.has_value());
    // The typed text is kept as it was, so the technician can see the mistake, and dashes stand
    // where the converted values would be.
    EXPECT_EQ(Section(page.left, "Entries").table.rows[0],
              (std::vector<std::string>{"Elevation", "1OOO", "–", "–"}));
    EXPECT_EQ(Section(page.right, "Not designed").lines.at(0), record.fault->what());

    // Built by hand and never run through RunDesign, as a line that can't be split into fields has
    // no entries to design from. With no site name, the title falls back to the line number.
    DesignRecord malformed;
    malformed.line = 9;
    malformed.malformed = "a quote inside an unquoted field";
    const plot::SheetPage broken = PageOf(malformed, Edition::E20, {});
    EXPECT_EQ(broken.title, "Line 9 – Velmarq edition 20");
    EXPECT_NE(Section(broken.right, "Not designed").lines.at(0).find("Malformed line 9"),
              std::string::npos);
}

TEST(SheetPage, OfAnR3ThatNoWiperTrimsSaysToFitAnother) {
    // The request names no series and gives a single part of 100 Ω, so the page has to work with
    // that R3 however far it lies from the designed one.
    const StandardValueRequest request{{}, SinglePart(100)};
    const DesignRecord record =
        SiteRecord(Edition::E20, "Far off", Entries("0", "28", "31", "1.25", "40"), request);
    const plot::SheetPage page = PageOf(record, Edition::E20, request);
    EXPECT_NE(Section(page.right, "Trimmer").lines.at(0).find("No wiper position"),
              std::string::npos);
    const plot::SheetSection& steps = Section(page.across, "Calibration");
    // With no possible trim there is no sequence to follow, so the section keeps its place but
    // holds a single unnumbered line telling the technician to stop.
    EXPECT_FALSE(steps.numbered);
    ASSERT_EQ(steps.lines.size(), 1U);
    EXPECT_EQ(steps.lines[0].find("Stop: no setting of the trimmer makes a board with R3 = 100 Ω"),
              0U)
        << steps.lines[0];
}

TEST(SheetPage, NamesTheDesignsOfASweepByTheirNumbers) {
    const DesignRecord record = testing::Designed(Edition::E30, Entries("500"));
    const StandardValueRequest none;
    // DesignSheetPage is called directly because PageOf would put in its fixed file name. These
    // records carry no site name, so the title is made from the page number and count.
    const plot::SheetPage page = DesignSheetPage(record, {ModelOf(Edition::E30), none, "", 3, 21});
    EXPECT_EQ(page.title, "Design 3 of 21 – Velmarq edition 30");
    const plot::SheetPage one = DesignSheetPage(record, {ModelOf(Edition::E30), none, "", 1, 1});
    // A lone design needs no number to tell it from others, so the title leaves out "1 of 1".
    EXPECT_EQ(one.title, "Velmarq edition 30 design");
}

TEST(BoardPartsToFit, NamesJoinedPartsOfR3ByLetterAndKeepsTheSeriesOfASearch) {
    const StandardValueRequest request{Series::E96, {}};
    const DesignRecord record = testing::Designed(Edition::E30, InitialEntryTexts(), request);
    // Three parts are joined here so that the lettering can be followed past the second one. The
    // 0.01 is the tolerance as a fraction, 1 %, which each part must take over.
    const FittedR3 joined{
        {{1500, 243, 100000}, Connection::SeriesParallel}, FittedFrom::BestOption, 0.01};
    const std::vector<BoardPartToFit> parts =
        BoardPartsToFit(record.state, ModelOf(Edition::E30), joined, request);
    ASSERT_GE(parts.size(), 3U);
    for (std::size_t i = 0; i < 3; ++i) {
        // Adding the index to 'a' gives R3a, R3b and R3c, in the same order as partsOhms.
        EXPECT_EQ(parts[i].name, std::string("R3") + static_cast<char>('a' + i));
        EXPECT_EQ(parts[i].ohms, joined.r3.partsOhms[i]);
        EXPECT_EQ(parts[i].series, Series::E96);
        EXPECT_EQ(parts[i].tolerance, 0.01);
        EXPECT_FALSE(parts[i].trimmer);
    }
    // The trimmer comes last here as well. Its bare name is "chain"; the page's Parts table is
    // what shows it as "chain (trimmer)".
    EXPECT_TRUE(parts.back().trimmer);
    EXPECT_EQ(parts.back().name, "chain");

    const FittedR3 given{SinglePart(3480), FittedFrom::Given, 0.01};
    // The request still names E96, so the missing series can only come from how R3 was chosen: a
    // Given part overrides what the search asked for.
    EXPECT_EQ(BoardPartsToFit(record.state, ModelOf(Edition::E30), given, request)[0].series,
              std::nullopt)
        << "a part the user has is no series' value";
}

}  // namespace
}  // namespace velmarq::designer
