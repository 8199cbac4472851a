// The figures of --plot hold the numbers of the designs they picture.
#include "designer/figures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "core/edition_models.h"
#include "designer/board_model.h"
#include "designer/sweep.h"
#include "tests/core/test_support.h"
#include "tests/designer/designer_test_support.h"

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
                 {Series::E96, 100.0});
    const plot::Figure figure = TransferFigure(record, edition);
    ASSERT_EQ(figure.panels.size(), 1U);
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
        const Trim& trim = record.standard.candidates[i].trim;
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
}

INSTANTIATE_TEST_SUITE_P(Editions, TransferOf, ::testing::ValuesIn(kEditions),
                         [](const auto& edition) {
                             return "edition" + std::to_string(EditionNumber(edition.param));
                         });

TEST(Transfer, LeavesOutACandidateThatNoWiperTrims) {
    const DesignRecord record = Designed(
        Edition::E20, velmarq::testing::Entries("0", "28", "31", "1.25", "40"), {{}, 100.0});
    ASSERT_FALSE(record.standard.candidates.at(0).trim.wiper.has_value());
    EXPECT_EQ(TransferFigure(record, Edition::E20).panels[0].curves.size(), 1U);
}

TEST(ElevationSweep, PicturesR3TheWiperAndTheStandardStaircase) {
    const Sweep sweep(velmarq::testing::Entries("0:10000:500"));
    ElevationSweepFigure figure(Edition::E20, Series::E24);
    std::vector<DesignRecord> records;
    for (std::uint64_t row = 0; row < sweep.size(); ++row) {
        DesignRecord record;
        record.typed = sweep.RowAt(row);
        RunDesign(record, ModelOf(Edition::E20), {Series::E24, {}}, false);
        figure.Add(record);
        records.push_back(record);
    }
    DesignRecord faulted;
    faulted.typed = velmarq::testing::Entries("abc");
    RunDesign(faulted, ModelOf(Edition::E20), {Series::E24, {}}, false);
    figure.Add(faulted);  // no point

    const plot::Figure f = figure.Figure();
    ASSERT_EQ(f.panels.size(), 2U);
    EXPECT_EQ(f.xLabel, "Site elevation (ft)");
    EXPECT_EQ(f.panels[0].yLabel, "R3 (Ohms)");
    EXPECT_EQ(f.panels[1].yLabel, "R4 wiper to GND (Ohms)");
    const plot::Curve& r3 = f.panels[0].curves.at(0);
    const plot::Curve& steps = f.panels[0].curves.at(1);
    const plot::Curve& r4 = f.panels[1].curves.at(0);
    EXPECT_EQ(steps.style, plot::LineStyle::Steps);
    ASSERT_EQ(r3.x.size(), 21U);
    ASSERT_EQ(steps.x.size(), 21U);
    ASSERT_EQ(r4.x.size(), 21U);
    for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(r3.x[i], 500.0 * static_cast<double>(i));
        EXPECT_EQ(r3.y[i], records[i].state.R3Ohms);
        EXPECT_EQ(r4.y[i], records[i].state.R4WiperOhms);
        EXPECT_EQ(steps.y[i], Ohms(Series::E24, *NearestByRatio(Series::E24, r3.y[i])));
    }
    // the technician's sheet: several sites share one resistor
    EXPECT_LT(std::set<double>(steps.y.begin(), steps.y.end()).size(), steps.y.size());
}

TEST(ElevationSweep, WithoutASeriesHasTheDesignedValuesAlone) {
    ElevationSweepFigure figure(Edition::E30, std::nullopt);
    figure.Add(Designed(Edition::E30, InitialEntryTexts()));
    const plot::Figure f = figure.Figure();
    EXPECT_EQ(f.panels[0].curves.size(), 1U);
    EXPECT_EQ(f.panels[1].curves.size(), 1U);
    EXPECT_NE(f.title.find("edition 30"), std::string::npos);
}

// The reduced curves of a million rows, gathered once for the tests below.
const plot::Figure& MillionRowFigure() {
    static const plot::Figure figure = [] {
        ElevationSweepFigure gathering(Edition::E20, Series::E24);
        for (std::uint64_t row = 0; row < testing::MadeUpSweep::kRows; ++row) {
            gathering.Add(testing::MadeUpSweep::Row(row));
        }
        return gathering.Figure();
    }();
    return figure;
}

std::uint64_t RowAt(double elevation) { return static_cast<std::uint64_t>(elevation * 2); }

TEST(ElevationSweep, OfAMillionRowsKeepsWhatThePictureCanShowAndNoMore) {
    using testing::MadeUpSweep;
    const plot::Figure& f = MillionRowFigure();
    ASSERT_EQ(f.panels.at(0).curves.size(), 2U);
    ASSERT_EQ(f.panels.at(1).curves.size(), 1U) << "no re-trimmed wiper: no curve of it";
    for (const plot::Curve* curve :
         {&f.panels[0].curves[0], &f.panels[0].curves[1], &f.panels[1].curves[0]}) {
        // at least a point to each pixel column, at most four to each of twice as many
        EXPECT_GE(curve->x.size(), static_cast<std::size_t>(plot::kPictureWidth)) << curve->label;
        EXPECT_LE(curve->x.size(), 8U * plot::kPictureWidth) << curve->label;
        // every point kept is a row's own, in the order of the rows
        for (std::size_t i = 0; i < curve->x.size(); ++i) {
            const std::uint64_t row = RowAt(curve->x[i]);
            ASSERT_FALSE(MadeUpSweep::Faults(row));
            if (i > 0) {
                ASSERT_GT(curve->x[i], curve->x[i - 1]);
            }
            const double y = curve == &f.panels[0].curves[0]   ? MadeUpSweep::R3(row)
                             : curve == &f.panels[0].curves[1] ? MadeUpSweep::NearestR3(row)
                                                               : MadeUpSweep::R4(row);
            ASSERT_EQ(curve->y[i], y) << curve->label << " at row " << row;
        }
    }
}

TEST(ElevationSweep, OfAMillionRowsKeepsTheEndsOfTheCurveAndOfItsGap) {
    using testing::MadeUpSweep;
    // The line runs from the first row that succeeded (row 0 faults) to the last (row 999999
    // faults too), and joins across the stretch of faulted rows from the row before it to the
    // row after it, as drawn from every row.
    for (const plot::Curve& curve : MillionRowFigure().panels[0].curves) {
        EXPECT_EQ(curve.x.front(), MadeUpSweep::Elevation(1)) << curve.label;
        EXPECT_EQ(curve.x.back(), MadeUpSweep::Elevation(MadeUpSweep::kRows - 2)) << curve.label;
        const auto after =
            std::find(curve.x.begin(), curve.x.end(), MadeUpSweep::Elevation(310'000));
        ASSERT_NE(after, curve.x.end()) << curve.label;
        EXPECT_EQ(*(after - 1), MadeUpSweep::Elevation(299'999)) << curve.label;
    }
}

TEST(ElevationSweep, OfAMillionRowsKeepsTheSingleSpike) {
    using testing::MadeUpSweep;
    const plot::Curve& r3 = MillionRowFigure().panels[0].curves[0];
    const auto highest = std::max_element(r3.y.begin(), r3.y.end());
    EXPECT_EQ(*highest, MadeUpSweep::kSpikeOhms);
    EXPECT_EQ(r3.x[static_cast<std::size_t>(highest - r3.y.begin())],
              MadeUpSweep::Elevation(MadeUpSweep::kSpikeRow));
}

TEST(ElevationSweep, OfAMillionRowsKeepsTheHighestAndLowestOfEveryPixelColumn) {
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    using testing::MadeUpSweep;
    const plot::Curve& r3 = MillionRowFigure().panels[0].curves[0];
    // The columns of a picture as wide as the data; each kept point may stand up to a column
    // beside the rows it speaks for.
    const double first = r3.x.front();
    const double width = (r3.x.back() - first) / plot::kPictureWidth;
    const auto column = [&](double x) { return static_cast<int>((x - first) / width); };
    std::vector<double> lowest(plot::kPictureWidth + 1, kInfinity);
    std::vector<double> highest(plot::kPictureWidth + 1, -kInfinity);
    for (std::uint64_t row = 0; row < MadeUpSweep::kRows; ++row) {
        if (MadeUpSweep::Faults(row)) continue;
        const int c = column(MadeUpSweep::Elevation(row));
        lowest[c] = std::min(lowest[c], MadeUpSweep::R3(row));
        highest[c] = std::max(highest[c], MadeUpSweep::R3(row));
    }
    for (int c = 0; c <= plot::kPictureWidth; ++c) {
        if (lowest[c] == kInfinity) continue;  // the stretch of faulted rows
        double keptLowest = kInfinity;
        double keptHighest = -kInfinity;
        for (std::size_t i = 0; i < r3.x.size(); ++i) {
            if (std::abs(column(r3.x[i]) - c) > 1) continue;
            keptLowest = std::min(keptLowest, r3.y[i]);
            keptHighest = std::max(keptHighest, r3.y[i]);
        }
        EXPECT_LE(keptLowest, lowest[c]) << "column " << c;
        EXPECT_GE(keptHighest, highest[c]) << "column " << c;
    }
}

TEST(ElevationSweep, OfAMillionRowsKeepsEveryStepOfTheStaircaseWhereItIs) {
    using testing::MadeUpSweep;
    const plot::Curve& steps = MillionRowFigure().panels[0].curves[1];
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
    // about a hundred steps, up and down; one in the stretch of faulted rows shows after it
    EXPECT_EQ(stepsSeen, static_cast<int>(MadeUpSweep::kRows / MadeUpSweep::kStepRows));
}

}  // namespace
}  // namespace velmarq::designer
