// The figures of --plot hold the numbers of the designs they picture.
#include "designer/figures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

}  // namespace
}  // namespace velmarq::designer
