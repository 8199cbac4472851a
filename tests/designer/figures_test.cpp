// The figures of --plot hold the numbers of the designs they picture.
#include "designer/sheet/figures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <vector>

#include "core/edition_models.h"
#include "designer/board/board_model.h"
#include "designer/entries/error_units.h"
#include "designer/entries/reading_units.h"
#include "designer/entries/sweep.h"
#include "designer/tolerance/tolerance_report.h"
#include "tests/core/test_support.h"
#include "tests/designer/designer_test_support.h"
#include "tests/designer/reduced_sweep_checks.h"

namespace velmarq::designer {
namespace {

using testing::Designed;

// The y of `curve` at the x nearest to `x`.
double YAt(const plot::Curve& curve, double x) {
    std::size_t best = 0;
    for (std::size_t i = 1; i < curve.x.size(); ++i) {
        if (std::fabs(curve.x[i] - x) < std::fabs(curve.x[best] - x)) best = i;
    }
    EXPECT_NEAR(curve.x[best], x, 1e-12) << curve.label;
    return curve.y[best];
}

class TransferOf : public ::testing::TestWithParam<Edition> {};

TEST_P(TransferOf, SpansTheReadingsAndATenthBeyondThroughTheWantedPoints) {
    const Edition edition = GetParam();
    // three E96 values and a given R3 far below them, each with its curve
    const DesignRecord record =
        Designed(edition, velmarq::testing::Entries("500", "28", "31", "1.25", "8.25"),
                 StandardValueRequest{Series::E96, SinglePart(100)});
    const plot::Figure figure = TransferFigure(record, edition);
    ASSERT_EQ(figure.panels.size(), 2U);
    const plot::Panel& panel = figure.panels[0];
    EXPECT_NE(figure.title.find("edition " + std::to_string(EditionNumber(edition))),
              std::string::npos);
    EXPECT_NE(figure.title.find("500 ft"), std::string::npos);
    EXPECT_EQ(figure.xLabel, "Barometric reading, sea-level corrected (inHg)");
    EXPECT_EQ(panel.yLabel, "Output (V)");

    const plot::Curve& design = panel.curves.at(0);
    EXPECT_NEAR(design.x.front(), 27.7, 1e-12);
    EXPECT_NEAR(design.x.back(), 31.3, 1e-12);
    EXPECT_NEAR(YAt(design, 28), 1.25, 1e-9);
    EXPECT_NEAR(YAt(design, 31), 8.25, 1e-9);

    ASSERT_EQ(panel.curves.size(), 1 + record.standard.candidates.size());
    const BoardModel board(record.state, edition);
    const bool designsHigh = ModelOf(edition).designEnd() == DesignEnd::High;
    const double designReading = designsHigh ? 31 : 28;
    const double designVolts = designsHigh ? 8.25 : 1.25;
    for (std::size_t i = 0; i < record.standard.candidates.size(); ++i) {
        const DesignPointTrim& trim = record.standard.candidates[i].trim;
        const plot::Curve& curve = panel.curves[i + 1];
        EXPECT_EQ(curve.style, plot::LineStyle::Dashed);
        EXPECT_NEAR(YAt(curve, designReading), designVolts, 1e-9) << curve.label;
        EXPECT_DOUBLE_EQ(
            YAt(curve, 29.5),
            board.OutputVolts(board.LoVin() + 1.5 * (board.HiVin() - board.LoVin()) / 3,
                              *trim.wiper, trim.r3Ohms))
            << curve.label;
    }
    // each candidate says what it is as the text block does ("below E96" read as below the series)
    for (const char* role : {" (one below the nearest E96), R4 wiper to GND = ",
                             " (the nearest E96), R4 wiper to GND = ",
                             " (one above the nearest E96), R4 wiper to GND = ",
                             "R3 = 100. Ohms (given), R4 wiper to GND = "}) {
        const bool labelled = std::any_of(
            panel.curves.begin(), panel.curves.end(),
            [&](const plot::Curve& curve) { return curve.label.find(role) != std::string::npos; });
        EXPECT_TRUE(labelled) << role;
    }
    ASSERT_EQ(panel.markers.size(), 2U);
    EXPECT_EQ(panel.markers[0].x, 28);
    EXPECT_EQ(panel.markers[0].y, 1.25);
    EXPECT_EQ(panel.markers[1].x, 31);
    EXPECT_EQ(panel.markers[1].y, 8.25);

    // the error panel: each curve of the panel above, less the line from (28, 1.25) to
    // (31, 8.25), in mV; its right axis in hPa of the reading
    const plot::Panel& error = figure.panels[1];
    EXPECT_EQ(error.yLabel, "Error (mV)");
    EXPECT_FALSE(error.legend) << "the panel above names the same curves";
    ASSERT_TRUE(error.right.has_value());
    EXPECT_EQ(error.right->label, "Error (hPa)");
    const double millivoltsPerHectopascal = 7000 / (3 * 33.8639);
    EXPECT_NEAR(error.right->scale, 1 / millivoltsPerHectopascal, 1e-15);
    ASSERT_EQ(error.curves.size(), panel.curves.size());
    for (std::size_t i = 0; i < panel.curves.size(); ++i) {
        const plot::Curve& off = error.curves[i];
        EXPECT_EQ(off.label, panel.curves[i].label);
        EXPECT_EQ(off.style, panel.curves[i].style);
        for (const double reading : {27.7, 28.0, 29.5, 31.0, 31.3}) {
            const double line = 1.25 + (reading - 28) * 7 / 3;
            EXPECT_NEAR(YAt(off, reading), (YAt(panel.curves[i], reading) - line) * 1000, 1e-6)
                << off.label << " at " << reading;
        }
        EXPECT_NEAR(YAt(off, designReading), 0, 1e-6) << off.label;
    }
    // the ideal R3 lies on the line: a flat line at zero, rounding and all
    for (const double y : error.curves[0].y) EXPECT_EQ(y, 0);
    // R3 = 100 ohms leaves errors of volts; the nearest E96 value one of millivolts
    const double farReading = designsHigh ? 27.7 : 31.3;
    EXPECT_GT(std::fabs(YAt(error.curves[4], farReading)), 500);
    EXPECT_LT(std::fabs(YAt(error.curves[2], farReading)), 100);
}

INSTANTIATE_TEST_SUITE_P(Editions, TransferOf, ::testing::ValuesIn(kEditions),
                         [](const auto& edition) {
                             return "edition" + std::to_string(EditionNumber(edition.param));
                         });

// --- A calibration's pictures -------------------------------------------------------------------

struct CalibratedCase {
    const char* name;
    Edition edition;
    const char* testPressure;
    bool selectOnTest;
    int r3Parts;
};

void PrintTo(const CalibratedCase& c, std::ostream* out) { *out << c.name; }

DesignRecord CalibratedRecord(const CalibratedCase& c, std::uint64_t boards = 0) {
    DesignRequest request{.standard = {Series::E96, {}}};
    request.standard.r3Parts = c.r3Parts;
    request.calibration.testPressure = ReadTyped(c.testPressure, "test pressure");
    request.calibration.selectOnTest = c.selectOnTest;
    if (boards > 0) {
        request.tolerance.monteCarlo =
            MonteCarloAsked{.boards = boards,
                            .distribution = Distribution::Normal,
                            .limit = ErrorLimit{0.5, ErrorUnit::Hectopascals}};
    }
    return Designed(c.edition, velmarq::testing::Entries("350", "28", "31", "1.25", "8.25"),
                    request);
}

class CalibratedTransfer : public ::testing::TestWithParam<CalibratedCase> {};

// The plot is of the board the steps leave: the R3 fitted, its wiper trimmed so that the output is
// the designed line's at the test pressure; the pressures applied marked across both panels.
TEST_P(CalibratedTransfer, IsOfTheR3FittedTrimmedAtTheTestPressure) {
    const CalibratedCase& c = GetParam();
    const DesignRecord record = CalibratedRecord(c);
    ASSERT_TRUE(record.calibration && record.calibration->test.wiper);
    const Calibration& calibration = *record.calibration;
    const plot::Figure figure = TransferFigure(record, c.edition);
    ASSERT_EQ(figure.panels.size(), 2U);
    const plot::Panel& output = figure.panels[0];
    const plot::Panel& error = figure.panels[1];
    // the design and the R3 fitted, no candidates trimmed at the design point
    ASSERT_EQ(output.curves.size(), 2U);
    const plot::Curve& fitted = output.curves[1];
    EXPECT_NE(fitted.label.find("fitted, trimmed at " + std::string(c.testPressure)),
              std::string::npos)
        << fitted.label;
    // The designed line, worked out here from its ends: LoVolt at LoBaro to HiVolt at HiBaro.
    const DesignState& s = record.state;
    const auto line = [&](double inHg) { return 1.25 + (inHg - 28) * (8.25 - 1.25) / (31.0 - 28); };
    const double test = calibration.test.readingInHg;
    const double perHectopascal = 1013.25 / 29.9213;  // hPa per inHg, to the rounding shown
    EXPECT_NEAR(test * perHectopascal, std::stod(c.testPressure), 0.01);
    // On the curve exactly at the test pressure: the line's volts there, as trimmed.
    const auto at = std::find(fitted.x.begin(), fitted.x.end(), test);
    ASSERT_NE(at, fitted.x.end()) << "no point at the test pressure";
    const double volts = fitted.y[static_cast<std::size_t>(at - fitted.x.begin())];
    EXPECT_NEAR(volts, line(test), 1e-6);
    EXPECT_NEAR(YAt(error.curves[1], test), 0, 1e-3);
    // At the ends, what the trim leaves there.
    EXPECT_NEAR(YAt(error.curves[1], s.SiteInputs[1]), calibration.test.lo.millivolts, 1e-6);
    EXPECT_NEAR(YAt(error.curves[1], s.SiteInputs[2]), calibration.test.hi.millivolts, 1e-6);
    // The lines across: at the test pressure, and at the second reading with a table.
    std::vector<double> marked;
    for (const plot::XRule& rule : output.rules) marked.push_back(rule.x);
    std::vector<double> wanted{test};
    if (c.selectOnTest) wanted.push_back(calibration.selectOnTest->secondReadingInHg);
    EXPECT_EQ(marked, wanted);
    EXPECT_EQ(error.rules.size(), output.rules.size());
    ASSERT_FALSE(output.rules.empty());
    EXPECT_EQ(output.rules[0].label, "Test " + std::string(c.testPressure));
    if (c.selectOnTest) {
        EXPECT_EQ(output.rules[1].label.rfind("Second ", 0), 0U) << output.rules[1].label;
        EXPECT_NE(std::find(fitted.x.begin(), fitted.x.end(), wanted[1]), fitted.x.end());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CalibratedTransfer,
    ::testing::Values(
        CalibratedCase{"edition20_TestPressure", Edition::E20, "1013 hPa", false, 1},
        CalibratedCase{"edition20_SelectOnTestTwoParts", Edition::E20, "1013 hPa", true, 2},
        CalibratedCase{"edition30_SelectOnTest", Edition::E30, "1040 hPa", true, 1},
        CalibratedCase{"edition30_TestPressureAtTheLowEnd", Edition::E30, "948.2 hPa", false, 1}),
    [](const auto& row) { return std::string(row.param.name); });

// The histogram of the calibrated boards: every board the statistics count, once, in the bins
// the run counted; the limit either side in mV as the limit in hPa gives it.
TEST(CalibratedErrors, CountEveryCalibratedBoardOnceAndDrawTheLimit) {
    for (const CalibratedCase& c : {CalibratedCase{"e20", Edition::E20, "1013 hPa", true, 2},
                                    CalibratedCase{"e30", Edition::E30, "1040 hPa", false, 1}}) {
        SCOPED_TRACE(c.name);
        const std::uint64_t boards = 3000;
        const DesignRecord record = CalibratedRecord(c, boards);
        ASSERT_TRUE(record.tolerance && record.tolerance->monteCarlo);
        const ErrorStatistics& mc = *record.tolerance->monteCarlo;
        const std::optional<plot::Figure> figure = CalibratedErrorFigure(record);
        ASSERT_TRUE(figure.has_value());
        ASSERT_EQ(figure->panels.size(), 2U);
        const double limit = 0.5 * ErrorScale(record.state).MillivoltsPerHectopascal();
        for (std::size_t end = 0; end < 2; ++end) {
            const plot::Panel& panel = figure->panels[end];
            ASSERT_EQ(panel.bars.size(), 1U);
            double counted = 0;
            for (const plot::Bar& bar : panel.bars[0].bars) counted += bar.value;
            counted +=
                static_cast<double>(mc.histogram->below.at(end) + mc.histogram->above.at(end));
            EXPECT_EQ(counted, static_cast<double>(boards - mc.untrimmable - mc.outsideTable));
            // bins of a tenth of the limit, touching, from twice the limit below to above
            const std::vector<plot::Bar>& bars = panel.bars[0].bars;
            ASSERT_EQ(bars.size(), 40U);
            EXPECT_NEAR(bars.front().left, -2 * std::fabs(limit), 1e-9);
            EXPECT_NEAR(bars.back().right, 2 * std::fabs(limit), 1e-9);
            for (std::size_t k = 1; k < bars.size(); ++k)
                EXPECT_EQ(bars[k].left, bars[k - 1].right);
            ASSERT_EQ(panel.rules.size(), 2U);
            EXPECT_NEAR(panel.rules[0].x, -std::fabs(limit), 1e-9);
            EXPECT_NEAR(panel.rules[1].x, std::fabs(limit), 1e-9);
            EXPECT_EQ(panel.rules[1].label, "+0.5 hPa");
        }
        // the boards within the limit at both ends are no more than those within it at each
        double within = 0;
        for (const plot::Bar& bar : figure->panels[0].bars[0].bars) {
            if (bar.left >= -std::fabs(limit) - 1e-9 && bar.right <= std::fabs(limit) + 1e-9)
                within += bar.value;
        }
        EXPECT_GE(within, static_cast<double>(*mc.withinLimit));
    }
}

TEST(CalibratedErrors, NeedACalibrationAMonteCarloAndALimit) {
    const CalibratedCase c{"e20", Edition::E20, "1013 hPa", true, 1};
    EXPECT_FALSE(CalibratedErrorFigure(CalibratedRecord(c)).has_value()) << "no boards";
    DesignRequest request{.standard = {Series::E96, {}}};
    request.tolerance.monteCarlo =
        MonteCarloAsked{.boards = 500, .limit = ErrorLimit{0.5, ErrorUnit::Hectopascals}};
    const DesignRecord designPoint = Designed(
        Edition::E20, velmarq::testing::Entries("350", "28", "31", "1.25", "8.25"), request);
    EXPECT_FALSE(CalibratedErrorFigure(designPoint).has_value()) << "no calibration";
    request.calibration.selectOnTest = true;
    request.tolerance.monteCarlo->limit.reset();
    const DesignRecord noLimit = Designed(
        Edition::E20, velmarq::testing::Entries("350", "28", "31", "1.25", "8.25"), request);
    EXPECT_FALSE(CalibratedErrorFigure(noLimit).has_value()) << "no limit";
}

TEST(Transfer, ShowsTheReadingsAndTheElevationInTheUnitsTyped) {
    const DesignRecord record =
        Designed(Edition::E30, velmarq::testing::Entries("1655 m", "950hPa", "1050 HPA"));
    const plot::Figure figure = TransferFigure(record, Edition::E30);
    EXPECT_EQ(figure.title,
              "Velmarq edition 30 at 1655 m: output and its error against the barometric reading");
    EXPECT_EQ(figure.xLabel, "Barometric reading, sea-level corrected (hPa)");
    const plot::Curve& design = figure.panels[0].curves.at(0);
    EXPECT_NEAR(design.x.front(), 940, 1e-9);
    EXPECT_NEAR(design.x.back(), 1060, 1e-9);
    EXPECT_NEAR(figure.panels[0].markers.at(0).x, 950, 1e-9);
    EXPECT_NEAR(figure.panels[0].markers.at(1).x, 1050, 1e-9);
    EXPECT_NEAR(YAt(design, 1050), 8.25, 1e-9);

    // readings typed in two units are shown in the window's
    const DesignRecord mixed =
        Designed(Edition::E30, velmarq::testing::Entries("5429.79", "950 hPa", "31"));
    const plot::Figure inInches = TransferFigure(mixed, Edition::E30);
    EXPECT_EQ(inInches.xLabel, "Barometric reading, sea-level corrected (inHg)");
    EXPECT_NE(inInches.title.find(" at 5429.79 ft: "), std::string::npos) << inInches.title;
}

TEST(Transfer, DrawsAGivenR3EqualToASeriesValueOnceUnderBothNames) {
    const DesignRecord plain =
        Designed(Edition::E20, InitialEntryTexts(), StandardValueRequest{Series::E96, {}});
    const double nearest = plain.standard.candidates.at(1).trim.r3Ohms;
    const DesignRecord record = Designed(Edition::E20, InitialEntryTexts(),
                                         StandardValueRequest{Series::E96, SinglePart(nearest)});
    ASSERT_EQ(record.standard.candidates.size(), 4U);
    const plot::Figure figure = TransferFigure(record, Edition::E20);
    for (const plot::Panel& panel : figure.panels) {
        ASSERT_EQ(panel.curves.size(), 4U);  // the design, below, nearest and given, above
        EXPECT_NE(panel.curves[2].label.find("(the nearest E96 and given)"), std::string::npos)
            << panel.curves[2].label;
    }
}

TEST(Transfer, LeavesOutACandidateThatNoWiperTrims) {
    const DesignRecord record =
        Designed(Edition::E20, velmarq::testing::Entries("0", "28", "31", "1.25", "40"),
                 {{}, SinglePart(100)});
    ASSERT_FALSE(record.standard.candidates.at(0).trim.wiper.has_value());
    for (const plot::Panel& panel : TransferFigure(record, Edition::E20).panels) {
        EXPECT_EQ(panel.curves.size(), 1U);
    }
}

TEST(ElevationSweep, PicturesR3TheWiperAndTheStandardStaircase) {
    const Sweep sweep(velmarq::testing::Entries("0:10000:500"));
    ElevationSweepFigure figure(Edition::E20, Series::E24);
    std::vector<DesignRecord> records;
    for (std::uint64_t row = 0; row < sweep.size(); ++row) {
        DesignRecord record;
        record.typed = sweep.RowAt(row);
        RunDesign(record, ModelOf(Edition::E20), {{Series::E24, {}}}, false);
        figure.Add(record);
        records.push_back(record);
    }
    DesignRecord faulted;
    faulted.typed = velmarq::testing::Entries("abc");
    RunDesign(faulted, ModelOf(Edition::E20), {{Series::E24, {}}}, false);
    figure.Add(faulted);  // no point

    const plot::Figure f = figure.Figure();
    ASSERT_EQ(f.panels.size(), 3U);
    EXPECT_EQ(f.xLabel, "Site elevation (ft)");
    EXPECT_EQ(f.panels[0].yLabel, "R3 (Ohms)");
    EXPECT_EQ(f.panels[1].yLabel, "R4 wiper to GND (Ohms)");
    EXPECT_EQ(f.panels[2].yLabel, "Error at LoBaro (mV)");  // edition 20 trims at HiBaro
    const plot::Curve& r3 = f.panels[0].curves.at(0);
    const plot::Curve& steps = f.panels[0].curves.at(1);
    const plot::Curve& r4 = f.panels[1].curves.at(0);
    const plot::Curve& error = f.panels[2].curves.at(0);
    EXPECT_EQ(steps.style, plot::LineStyle::Steps);
    ASSERT_EQ(r3.x.size(), 21U);
    ASSERT_EQ(steps.x.size(), 21U);
    ASSERT_EQ(r4.x.size(), 21U);
    ASSERT_EQ(error.x.size(), 21U);
    double widestGap = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(r3.x[i], 500.0 * static_cast<double>(i));
        EXPECT_EQ(r3.y[i], records[i].state.R3Ohms);
        EXPECT_EQ(r4.y[i], records[i].state.R4WiperOhms);
        EXPECT_EQ(steps.y[i], Ohms(Series::E24, *NearestByRatio(Series::E24, r3.y[i])));
        const DesignPointTrim& nearest = records[i].standard.candidates.at(1).trim;
        EXPECT_EQ(error.y[i], nearest.loErrorMillivolts);
        widestGap = std::max(widestGap, std::fabs(nearest.r4WiperOhms - r4.y[i]));
    }
    // the wiper re-trimmed for the nearest E24 value stays within a few ohms of the designed one
    // over a span of about a thousand: one curve, which says so, not two drawn over each other
    const auto [lowest, highest] = std::minmax_element(r4.y.begin(), r4.y.end());
    ASSERT_LT(widestGap, 0.01 * (*highest - *lowest));
    ASSERT_EQ(f.panels[1].curves.size(), 1U);
    EXPECT_NE(r4.label.find("with the nearest E24 R3 within "), std::string::npos) << r4.label;
    // every row has the same span: the error is also shown in hPa
    ASSERT_TRUE(f.panels[2].right.has_value());
    EXPECT_NEAR(f.panels[2].right->scale,
                1 / ErrorScale(records[0].state).MillivoltsPerHectopascal(), 1e-15);
    // the technician's sheet: several sites share one resistor
    EXPECT_LT(std::set<double>(steps.y.begin(), steps.y.end()).size(), steps.y.size());
}

TEST(ElevationSweep, WithoutASeriesHasTheDesignedValuesAlone) {
    ElevationSweepFigure figure(Edition::E30, std::nullopt);
    figure.Add(Designed(Edition::E30, InitialEntryTexts()));
    const plot::Figure f = figure.Figure();
    ASSERT_EQ(f.panels.size(), 2U);
    EXPECT_EQ(f.panels[0].curves.size(), 1U);
    EXPECT_EQ(f.panels[1].curves.size(), 1U);
    EXPECT_NE(f.title.find("edition 30"), std::string::npos);
}

TEST(ElevationSweep, DrawsTheWiperReTrimmedBesideTheDesignedOneWhereItDiffersVisibly) {
    // E12 steps of up to about 20 % move the wiper well apart over a short sweep
    ElevationSweepFigure figure(Edition::E30, Series::E12);
    for (const char* elevation : {"0", "100", "200", "300"}) {
        figure.Add(Designed(Edition::E30, velmarq::testing::Entries(elevation),
                            StandardValueRequest{Series::E12, {}}));
    }
    const plot::Figure f = figure.Figure();
    ASSERT_EQ(f.panels[1].curves.size(), 2U);
    EXPECT_EQ(f.panels[1].curves[1].label, "R4 wiper to GND with the nearest E12 R3");
    EXPECT_EQ(f.panels[1].curves[1].style, plot::LineStyle::Dashed);
}

TEST(ElevationSweep, ShowsTheElevationInTheUnitTypedUnlessRowsDisagree) {
    ElevationSweepFigure metres(Edition::E20, std::nullopt);
    for (const char* elevation : {"0 m", "500 m"}) {
        metres.Add(Designed(Edition::E20, velmarq::testing::Entries(elevation)));
    }
    const plot::Figure f = metres.Figure();
    EXPECT_EQ(f.xLabel, "Site elevation (m)");
    ASSERT_EQ(f.panels[0].curves[0].x.size(), 2U);
    EXPECT_NEAR(f.panels[0].curves[0].x[1], 500, 1e-9);

    ElevationSweepFigure mixed(Edition::E20, std::nullopt);
    for (const char* elevation : {"0 m", "500"}) {
        mixed.Add(Designed(Edition::E20, velmarq::testing::Entries(elevation)));
    }
    EXPECT_EQ(mixed.Figure().xLabel, "Site elevation (ft)");
    EXPECT_EQ(mixed.Figure().panels[0].curves[0].x[1], 500);
}

TEST(SiteListFigure, MarksEachPlaceByTheNamesOfItsSitesInTheOrderOfElevation) {
    ElevationSweepFigure figure(Edition::E30, Series::E96, true);
    const std::pair<const char*, const char*> sites[] = {
        {"Summit", "3000 m"}, {"Harbour", "2 m"}, {"Valley\x1b", "800 m"}, {"Lake", "800 m"}};
    for (const auto& [name, elevation] : sites) {
        DesignRecord record;
        record.site = name;
        record.typed = velmarq::testing::Entries(elevation);
        RunDesign(record, ModelOf(Edition::E30), {{Series::E96, {}}}, false);
        figure.Add(record);
    }
    const plot::Figure f = figure.Figure();
    EXPECT_EQ(f.xLabel, "Site elevation (m)");
    const plot::Panel& r3 = f.panels[0];
    // sorted by elevation; the two at 800 m, one design at one place, share one marker, named
    // after the first in the list's order
    ASSERT_EQ(r3.curves[0].x.size(), 4U);
    const std::vector<std::string> names = {"Harbour", "Valley\\u001B (+1)", "Summit"};
    const std::size_t points[] = {0, 1, 3};
    ASSERT_EQ(r3.markers.size(), names.size());
    ASSERT_EQ(f.panels[1].markers.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(r3.markers[i].label, names[i]);
        EXPECT_EQ(r3.markers[i].x, r3.curves[0].x[points[i]]);
        EXPECT_EQ(r3.markers[i].y, r3.curves[0].y[points[i]]);
        EXPECT_EQ(f.panels[1].markers.at(i).x, r3.curves[0].x[points[i]]);
    }
    EXPECT_NEAR(r3.markers[0].x, 2, 1e-9);
    EXPECT_NEAR(r3.markers[2].x, 3000, 1e-9);
    EXPECT_TRUE(std::is_sorted(r3.curves[0].x.begin(), r3.curves[0].x.end()));
    ASSERT_EQ(r3.curves.size(), 2U);
    EXPECT_EQ(r3.curves[0].label, "R3 as designed");  // one span: no word of it
    EXPECT_EQ(r3.curves[1].style, plot::LineStyle::Steps);
    EXPECT_NE(f.title.find("sites' elevations"), std::string::npos);
    EXPECT_NE(f.title.find("4 sites: one marker for those at one place"), std::string::npos);
}

// Made-up sites of kSpans spans, `count` of them, each span's R3 a line of its own against the
// elevation, spread over 0 to 5000 ft.
ElevationSweepFigure MadeUpSites(std::uint64_t count, int spans) {
    ElevationSweepFigure figure(Edition::E20, Series::E24, true);
    for (std::uint64_t i = 0; i < count; ++i) {
        ElevationSweepFigure::Row row;
        row.designed = true;
        row.unit = "ft";
        const int span = static_cast<int>(i % static_cast<std::uint64_t>(spans));
        row.point.elevation = static_cast<double>((i * 7919) % 5000);
        row.point.r3 = 3000 + 100 * span + 0.1 * row.point.elevation;
        row.point.r4 = 3700 - 0.05 * row.point.elevation;
        row.point.nearestR3 = 3300;
        row.point.nearestR4 = row.point.r4;
        row.point.nearestErrorMillivolts = 0.01 * row.point.elevation - 25;
        row.errorScale = 70;
        row.site = "Site " + std::to_string(i);
        row.span = {28, 31 + 0.5 * span, 1.25, 8.25};
        figure.Add(row);
    }
    return figure;
}

// Sites of two spans lie on two lines, each in the order of elevation, never joined; the markers
// are no more than the places, yet every site's place has one.
TEST(SiteListFigure, DrawsEachSpanOnALineOfItsOwnAndOnePlaceOneMarker) {
    const std::uint64_t sites = 200000;
    const plot::Figure f = MadeUpSites(sites, 2).Figure();
    const plot::Panel& r3 = f.panels[0];
    const auto designed = [&](const std::string& label) {
        return std::count_if(r3.curves.begin(), r3.curves.end(), [&](const plot::Curve& curve) {
            return curve.label.rfind(label, 0) == 0;
        });
    };
    EXPECT_EQ(designed("R3 as designed (sites of 28 to 31 inHg as 1.25 to 8.25 V)"), 1);
    EXPECT_EQ(designed("R3 as designed (sites of 28 to 31.5 inHg as 1.25 to 8.25 V)"), 1);
    for (const plot::Curve& curve : r3.curves) {
        EXPECT_TRUE(std::is_sorted(curve.x.begin(), curve.x.end())) << curve.label;
        if (curve.label.rfind("R3 as designed", 0) != 0) continue;
        // every point on its span's line: none joins the other span's
        const double offset = curve.label.find("31.5") == std::string::npos ? 3000 : 3100;
        for (std::size_t i = 0; i < curve.x.size(); ++i) {
            EXPECT_NEAR(curve.y[i], offset + 0.1 * curve.x[i], 1e-9) << curve.label;
        }
        EXPECT_LE(curve.x.size(), 4U * 2 * plot::kPictureWidth);
    }
    // 5000 elevations on two lines, 10000 points: fewer markers, at least one to each of the
    // picture's columns and line, and one near every site, within a place (1 / 3600 of the
    // elevations, 1 / 400 of the values, a pixel's part and less)
    EXPECT_LT(r3.markers.size(), 10000U);
    EXPECT_GE(r3.markers.size(), 2U * 2 * plot::kPictureWidth);
    const double across = 5000.0 / (2 * plot::kPictureWidth);
    const double up = (3100 + 0.1 * 4999 - 3000) / 400;
    for (std::uint64_t i = 0; i < sites; i += 97) {
        const auto x = static_cast<double>((i * 7919) % 5000);
        const double y = 3000 + 100 * static_cast<double>(i % 2) + 0.1 * x;
        EXPECT_TRUE(std::any_of(r3.markers.begin(), r3.markers.end(),
                                [&](const plot::Marker& m) {
                                    return std::fabs(m.x - x) <= across && std::fabs(m.y - y) <= up;
                                }))
            << "site " << i;
    }
    std::size_t shared = 0;
    for (const plot::Marker& marker : r3.markers) {
        shared += marker.label.find(" (+") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(shared, r3.markers.size());  // every place holds several sites
    EXPECT_NE(f.title.find("200000 sites"), std::string::npos);
}

// What a site list keeps of each site until it is pictured: every number as it came, a value
// that a site lacks left out (no nearest wiper where no wiper trims its R3), the name whole, and
// two spans told apart by their bits alone drawn as one, as equal numbers are.
TEST(SiteListFigure, KeepsEachSitesNumbersNameAndSpanAsTheyCame) {
    struct Kept {
        const char* name;
        double elevation, r3, r4;
        std::optional<double> nearestR4, error;
        double loVolt;
    };
    const Kept kept[] = {
        {"Ridge station, north mast", 1234.5, 3123.456789, 3600.125, 3601.5, 0.125, 0.0},
        {"Harbour", 2.25, 2987.0000001, 3712.75, std::nullopt, std::nullopt, 0.0},
        {"Zero volts low", 700, 3050.5, 3650.25, 3650.0, -0.5, 0.0},
        {"Minus zero volts low", 900, 3070.5, 3640.25, 3639.0, -0.75, -0.0},
    };
    ElevationSweepFigure figure(Edition::E20, Series::E24, true);
    for (const Kept& k : kept) {
        ElevationSweepFigure::Row row;
        row.designed = true;
        row.unit = "ft";
        row.point = {k.elevation, k.r3, k.r4, 3300.0, k.nearestR4, k.error};
        row.errorScale = 70;
        row.site = k.name;
        row.span = {28, 31, k.loVolt, 8.25};
        figure.Add(row);
    }
    const plot::Figure f = figure.Figure();
    // In the order of elevation: Harbour, Zero, Minus zero, Ridge.
    const std::size_t order[] = {1, 2, 3, 0};
    ASSERT_EQ(f.panels.size(), 3U);
    const plot::Panel& r3 = f.panels[0];
    ASSERT_EQ(r3.markers.size(), 4U);
    // one span (0 V and -0 V are one low volt): no word of it, and one line
    EXPECT_EQ(r3.curves.at(0).label, "R3 as designed");
    ASSERT_EQ(r3.curves.at(0).x.size(), 4U);
    for (std::size_t i = 0; i < 4; ++i) {
        const Kept& k = kept[order[i]];
        EXPECT_EQ(r3.markers[i].label, k.name);
        EXPECT_EQ(r3.markers[i].x, k.elevation);
        EXPECT_EQ(r3.markers[i].y, k.r3);
        EXPECT_EQ(r3.curves[0].x[i], k.elevation);
        EXPECT_EQ(r3.curves[0].y[i], k.r3);
        EXPECT_EQ(f.panels[1].markers.at(i).y, k.r4);
    }
    // The error panel: the three sites with an error, none for Harbour.
    const plot::Curve& error = f.panels[2].curves.at(0);
    ASSERT_EQ(error.x.size(), 3U);
    ASSERT_EQ(f.panels[2].markers.size(), 3U);
    for (std::size_t i = 0; i < 3; ++i) {
        const Kept& k = kept[order[i + 1]];
        EXPECT_EQ(error.x[i], k.elevation);
        EXPECT_EQ(error.y[i], *k.error);
        EXPECT_EQ(f.panels[2].markers[i].y, *k.error);
    }
}

// Past the most spans that are drawn as lines, the sites of the others are marked alone, and the
// title says so.
TEST(SiteListFigure, MarksTheSitesOfTooManySpansOnNoLine) {
    const plot::Figure f = MadeUpSites(60, 6).Figure();
    std::size_t lines = 0;
    for (const plot::Curve& curve : f.panels[0].curves) {
        lines += curve.label.rfind("R3 as designed", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(lines, 4U);
    EXPECT_EQ(f.panels[0].markers.size(), 60U);
    EXPECT_NE(f.title.find("the sites of more than 4 spans are marked on no curve"),
              std::string::npos);
}

using testing::MadeUpCurve;
using testing::MadeUpSweep;

std::vector<MadeUpCurve> MadeUpCurves() {
    return testing::MadeUpCurves<MadeUpSweep>(testing::MadeUpSweepFigure());
}

TEST(ElevationSweep, OfAMillionRowsKeepsWhatThePictureCanShowAndNoMore) {
    testing::ExpectEveryKeptPointARowsOwn<MadeUpSweep>(testing::MadeUpSweepFigure());
}

TEST(ElevationSweep, OfAMillionRowsKeepsTheEndsOfTheCurveAndOfItsGap) {
    testing::ExpectTheEndsOfTheCurveAndOfItsGap<MadeUpSweep>(testing::MadeUpSweepFigure());
}

TEST(ElevationSweep, OfAMillionRowsKeepsTheSingleSpike) {
    testing::ExpectTheSingleSpike<MadeUpSweep>(testing::MadeUpSweepFigure());
}

TEST(ElevationSweep, OfAMillionRowsKeepsTheHighestAndLowestOfEveryPixelColumn) {
    testing::ExpectTheHighestAndLowestOfEveryPixelColumn<MadeUpSweep>(testing::MadeUpSweepFigure());
}

TEST(ElevationSweep, OfAMillionRowsKeepsEveryStepOfTheStaircaseWhereItIs) {
    const plot::Curve& steps = MadeUpCurves()[1].curve;
    ASSERT_EQ(steps.style, plot::LineStyle::Steps);
    // Drawn as a staircase, the kept points give every row the value of its own step.
    std::size_t at = 0;
    int stepsSeen = 0;
    for (std::uint64_t row = 0; row < MadeUpSweep::kRows; ++row) {
        if (MadeUpSweep::Faults(row)) continue;
        const double x = MadeUpSweep::Elevation(row);
        while (at + 1 < steps.x.size() && steps.x[at + 1] <= x) ++at;
        ASSERT_EQ(steps.y[at], MadeUpSweep::NearestR3(row)) << "row " << row;
        if (at > 0 && steps.x[at] == x && steps.y[at] != steps.y[at - 1]) ++stepsSeen;
    }
    // a hundred steps up and down; the one in the stretch of faulted rows shows after it
    EXPECT_EQ(stepsSeen, static_cast<int>(MadeUpSweep::kRows / MadeUpSweep::kStepRows));
}

TEST(ElevationSweep, OfAMillionRowsSaysHowFarTheReTrimmedWiperGoesFromEveryRow) {
    // The gap between the designed and the re-trimmed wiper and the wiper's span decide whether
    // both are drawn: they come from every row, not from the points kept.
    const plot::Figure& f = testing::MadeUpSweepFigure();
    ASSERT_EQ(f.panels[1].curves.size(), 2U);
    ElevationSweepFigure close(Edition::E20, Series::E24);
    for (std::uint64_t row = 0; row < testing::MadeUpSweep::kRows; row += 7) {
        DesignRecord record = testing::MadeUpSweep::Row(row);
        if (!record.Faulted()) {
            record.standard.candidates[0].trim.r4WiperOhms =
                record.state.R4WiperOhms + (row == 700'007 ? 9.5 : 0.25);
        }
        close.Add(record);
    }
    const plot::Figure closeFigure = close.Figure();
    ASSERT_EQ(closeFigure.panels[1].curves.size(), 1U);
    EXPECT_NE(closeFigure.panels[1].curves[0].label.find("within 9.5 Ohms"), std::string::npos)
        << closeFigure.panels[1].curves[0].label;
}

}  // namespace
}  // namespace velmarq::designer
