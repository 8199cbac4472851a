// The calibration against figures worked out here apart from it: the designed line from the
// sensor voltages, the trim by bisection, the sensitivity by a plain difference quotient, the best
// test point by a scan, and the select-on-test table on a sensor made off in span here.
#include "designer/calibration/calibration.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <tuple>

#include "designer/board/board_model.h"
#include "designer/calibration/calibration_text.h"
#include "designer/entries/reading_units.h"
#include "designer/parts/standard_value_report.h"
#include "designer/text/number_text.h"
#include "designer/tolerance/drawn_board_trim.h"
#include "designer/tolerance/tolerances.h"
#include "tests/core/test_support.h"
#include "tests/designer/designer_test_support.h"

namespace velmarq::designer {
namespace {

using testing::Designed;
using velmarq::testing::Entries;

// The sensor as the design describes it, written out afresh: 5 x (0.009 kPa - 0.095) V, the
// site's kPa being the reading times the pressure ratio times 3.3863; off in span by `span`, its
// output above the 0.2 V it gives at 15 kPa scaled by 1 + span.
double SensorAt(const DesignState& d, double readingInHg, double span = 0) {
    const double nominal = 5 * (0.009 * (readingInHg * d.PressureRatio * 3.3863) - 0.095);
    return 0.2 + (nominal - 0.2) * (1 + span);
}

// The designed line through the sensor voltages: LoVolt at LoVin to HiVolt at HiVin.
double LineAt(const DesignState& d, double sensorVolts) {
    return d.LoVolts + (d.HiVolts - d.LoVolts) * (sensorVolts - d.LoVin) / (d.HiVin - d.LoVin);
}

// The x within `halfWidth` of `centre` that makes `miss` zero, by bisection.
double Bisect(const std::function<double(double)>& miss, double centre, double halfWidth) {
    double low = centre - halfWidth;
    double high = centre + halfWidth;
    EXPECT_NE(std::signbit(miss(low)), std::signbit(miss(high))) << "no root near " << centre;
    for (int i = 0; i < 200 && high - low > 1e-15; ++i) {
        const double middle = (low + high) / 2;
        if (std::signbit(miss(middle)) == std::signbit(miss(low))) {
            low = middle;
        } else {
            high = middle;
        }
    }
    return (low + high) / 2;
}

// A board on the bench: trimmed to the designed line at `testInHg` with `r3Ohms` fitted and a
// sensor off in span by `span`; its errors at both ends, mV.
struct BenchErrors {
    double lo, hi;
    double Largest() const { return std::fabs(hi) > std::fabs(lo) ? hi : lo; }
    double At(const DesignState& d, double endInHg) const {
        return endInHg == d.SiteInputs[1] ? lo : hi;
    }
    double Other(const DesignState& d, double endInHg) const {
        return endInHg == d.SiteInputs[1] ? hi : lo;
    }
};
BenchErrors TrimmedBench(const DesignRecord& r, Edition edition, double testInHg, double r3Ohms,
                         double span = 0) {
    const DesignState& d = r.state;
    const BoardModel board(d, edition);
    // The set output: on the line for a nominal sensor at the test pressure.
    const double set = LineAt(d, SensorAt(d, testInHg));
    const double vin = SensorAt(d, testInHg, span);
    const double wiper =
        Bisect([&](double w) { return board.OutputVolts(vin, w, r3Ohms) - set; }, d.NextWiper, 0.2);
    return {
        (board.OutputVolts(SensorAt(d, d.SiteInputs[1], span), wiper, r3Ohms) - d.LoVolts) * 1000,
        (board.OutputVolts(SensorAt(d, d.SiteInputs[2], span), wiper, r3Ohms) - d.HiVolts) * 1000};
}

double Reading(const DesignState& d, double fraction) {
    return d.SiteInputs[1] + (d.SiteInputs[2] - d.SiteInputs[1]) * fraction;
}

StandardValueRequest SeriesRequest(Series series = Series::E96) {
    StandardValueRequest request;
    request.series = series;
    return request;
}

FittedR3 Fitted(const DesignRecord& r, const StandardValueRequest& request) {
    const std::optional<FittedR3> fitted = ChooseFittedR3(r.state, request, r.standard);
    EXPECT_TRUE(fitted.has_value());
    return fitted.value_or(FittedR3{});
}

Calibration CalibratedAt(const DesignRecord& r, Edition edition, const FittedR3& fitted,
                         std::optional<double> testInHg, bool selectOnTest = false,
                         const StandardValueRequest& standard = SeriesRequest()) {
    CalibrationRequest request;
    if (testInHg) request.testPressure = TypedReading{*testInHg, *testInHg, "inHg"};
    request.selectOnTest = selectOnTest;
    return Calibrate(r.state, r.typed, ModelOf(edition), fitted, standard, request);
}

using Case = std::tuple<Edition, EntryTexts>;
class Calibrating : public ::testing::TestWithParam<Case> {};
// The same on the boards whose stage-1 offset is the one their pass solves for (edition 20's).
class CalibratingABoardThatIsItsDesign : public Calibrating {};

// With the design's own R3 the board meets the line at both ends; the trim at any test pressure,
// inside the span or beyond it, sets the output on the line, and leaves both ends as wanted but
// for the iteration's own settling (the wiper within 1e-4 of itself gives at most about 0.1 mV).
TEST_P(CalibratingABoardThatIsItsDesign, TheIdealR3SetsTheOutputOnTheLineAndLeavesBothEndsRight) {
    const auto& [edition, entries] = GetParam();
    const DesignRecord r = Designed(edition, entries);
    const FittedR3 ideal = Fitted(r, {});
    ASSERT_EQ(ideal.from, FittedFrom::Design);
    for (int tenth = -2; tenth <= 12; ++tenth) {
        const double test = Reading(r.state, tenth / 10.0);
        const Calibration c = CalibratedAt(r, edition, ideal, test);
        // The line formed here through the sensor volts, the program's through the readings:
        // they agree to the rounding of a few operations on volts of about 10.
        EXPECT_NEAR(c.test.setOutputVolts, LineAt(r.state, SensorAt(r.state, test)), 1e-13)
            << "at " << test << " inHg";
        ASSERT_TRUE(c.test.wiper.has_value()) << "at " << test;
        EXPECT_LE(std::fabs(c.test.lo.millivolts), 0.15) << "at " << test;
        EXPECT_LE(std::fabs(c.test.hi.millivolts), 0.15) << "at " << test;
    }
}

// A standard R3 trimmed at a test pressure leaves what the bench gives, within the rounding of
// the two trims.
TEST_P(Calibrating, AStandardR3LeavesTheErrorsOfTheBench) {
    const auto& [edition, entries] = GetParam();
    const DesignRecord r = Designed(edition, entries);
    const FittedR3 nearest = Fitted(r, SeriesRequest());
    ASSERT_EQ(nearest.from, FittedFrom::Nearest);
    for (const double fraction : {0.0, 0.25, 0.5, 0.9, 1.0, 1.3}) {
        const double test = Reading(r.state, fraction);
        const Calibration c = CalibratedAt(r, edition, nearest, test);
        const BenchErrors bench = TrimmedBench(r, edition, test, nearest.r3.Ohms());
        ASSERT_TRUE(c.test.wiper.has_value());
        EXPECT_NEAR(c.test.lo.millivolts, bench.lo, 1e-6) << "at " << test;
        EXPECT_NEAR(c.test.hi.millivolts, bench.hi, 1e-6) << "at " << test;
        EXPECT_NEAR(c.test.lo.hectopascals * ErrorScale(r.state).MillivoltsPerHectopascal(),
                    bench.lo, 1e-6);
    }
}

// Without a test pressure the trim is the standard values' own, figure for figure.
TEST_P(Calibrating, WithoutATestPressureTheTrimIsTheStandardValuesOwn) {
    const auto& [edition, entries] = GetParam();
    const StandardValueRequest request = SeriesRequest();
    const DesignRecord r = Designed(edition, entries, request);
    const Calibration c = CalibratedAt(r, edition, Fitted(r, request), std::nullopt);
    const DesignPointTrim* nearest = nullptr;
    for (const Candidate& candidate : r.standard.candidates) {
        if (candidate.role == CandidateRole::Nearest) nearest = &candidate.trim;
    }
    ASSERT_NE(nearest, nullptr);
    EXPECT_TRUE(c.atDesignPoint);
    EXPECT_EQ(c.test.wiper, nearest->wiper);
    EXPECT_EQ(c.test.r4WiperOhms, nearest->r4WiperOhms);
    EXPECT_EQ(c.test.lo.millivolts, nearest->loErrorMillivolts);
    EXPECT_EQ(c.test.hi.millivolts, nearest->hiErrorMillivolts);
    const bool high = ModelOf(edition).designEnd() == DesignEnd::High;
    EXPECT_EQ(c.test.readingInHg, r.state.SiteInputs[high ? 2 : 1]);
    EXPECT_EQ(c.test.setOutputVolts, high ? r.state.DesignVout : r.state.LoVolts);
}

// The sensitivity is the output's change over the wiper resistance's change for a small turn of
// the wiper either way.
TEST_P(Calibrating, TheSensitivityIsTheOutputsChangePerOhmOfTheWiper) {
    const auto& [edition, entries] = GetParam();
    const DesignRecord r = Designed(edition, entries);
    const FittedR3 nearest = Fitted(r, SeriesRequest());
    const double test = Reading(r.state, 0.4);
    const Calibration c = CalibratedAt(r, edition, nearest, test);
    ASSERT_TRUE(c.test.wiper.has_value());
    const BoardModel board(r.state, edition);
    const double w = *c.test.wiper;
    const double dw = 1e-5;
    const double vin = SensorAt(r.state, test);
    const double dv = board.OutputVolts(vin, w + dw, nearest.r3.Ohms()) -
                      board.OutputVolts(vin, w - dw, nearest.r3.Ohms());
    const double dr = board.R4WiperOhms(w + dw) - board.R4WiperOhms(w - dw);
    EXPECT_NEAR(c.test.millivoltsPerOhm, dv / dr * 1000, 1e-4 * std::fabs(dv / dr * 1000));
    EXPECT_DOUBLE_EQ(c.test.hectopascalsPerOhm,
                     c.test.millivoltsPerOhm / ErrorScale(r.state).MillivoltsPerHectopascal());
}

// The best test point leaves no more than the design point, nor than any of a fine scan of test
// pressures over the span; and since the error is near-linear in the reading, about half.
TEST_P(Calibrating, TheBestTestPointLeavesTheSmallestLargestError) {
    const auto& [edition, entries] = GetParam();
    const DesignRecord r = Designed(edition, entries);
    const FittedR3 nearest = Fitted(r, SeriesRequest());
    const Calibration atDesign = CalibratedAt(r, edition, nearest, std::nullopt);
    ASSERT_TRUE(atDesign.best.has_value());
    const double best = std::fabs(atDesign.best->Largest().millivolts);
    const double design = std::fabs(atDesign.test.Largest().millivolts);
    EXPECT_LE(best, design);
    EXPECT_NEAR(best / design, 0.5, 0.05);
    double scanned = design;
    for (int step = 0; step <= 600; ++step) {
        const BenchErrors bench =
            TrimmedBench(r, edition, Reading(r.state, step / 600.0), nearest.r3.Ohms());
        scanned = std::min(scanned, std::fabs(bench.Largest()));
    }
    // Brent's method stops at half the double's digits of the reading.
    EXPECT_LE(best, scanned + 1e-4);
    // The best point's own figures are a trim at that pressure like any other.
    const BenchErrors there =
        TrimmedBench(r, edition, atDesign.best->readingInHg, nearest.r3.Ohms());
    EXPECT_NEAR(atDesign.best->Largest().millivolts, there.Largest(), 1e-6);
}

// The sensor's span error that makes the fitted board, trimmed at the test pressure, read
// `measured` mV off at the second reading: found here by bisection.
double SpanForMeasured(const DesignRecord& r, Edition edition, double test, double second,
                       double r3Ohms, double measured) {
    const auto errorAtSecond = [&](double span) {
        return TrimmedBench(r, edition, test, r3Ohms, span).At(r.state, second) - measured;
    };
    return Bisect(errorAtSecond, 0, 0.06);
}

// Each row of the table, on a board whose sensor is off in span so that the error measured at
// the second reading is the row's: its R3 fitted and trimmed again leaves the error it states,
// and no value of the series nearby leaves less; for R3 of one part of the series, and of up to
// two joined (the search's best).
TEST_P(Calibrating, EachSelectOnTestRowLeavesTheErrorItStates) {
    const auto& [edition, entries] = GetParam();
    const DesignRecord r = Designed(edition, entries);
    const FittedR3 nearest = Fitted(r, SeriesRequest());
    StandardValueRequest twoParts = SeriesRequest();
    twoParts.r3Parts = 2;
    for (const auto& [testAt, standard] : {std::pair{std::optional<double>(), SeriesRequest()},
                                           std::pair{std::optional(0.5), SeriesRequest()},
                                           std::pair{std::optional<double>(), twoParts}}) {
        SCOPED_TRACE(std::string(testAt ? "mid-span" : "design point") + ", up to " +
                     std::to_string(std::max(standard.r3Parts, 1)) + " parts");
        std::optional<double> test;
        if (testAt) test = Reading(r.state, *testAt);
        const Calibration c = CalibratedAt(r, edition, nearest, test, true, standard);
        ASSERT_TRUE(c.selectOnTest.has_value());
        const SelectOnTest& table = *c.selectOnTest;
        const double p1 = c.test.readingInHg;
        const double p2 = table.secondReadingInHg;
        // The end of the span farther from the test pressure.
        EXPECT_GE(std::fabs(p2 - p1), std::fabs(Reading(r.state, 0.5) - p1));
        ASSERT_GE(table.rows.size(), 3U);
        bool coversZero = false;
        for (std::size_t i = 0; i < table.rows.size(); ++i) {
            const SelectOnTestRow& row = table.rows[i];
            SCOPED_TRACE("row " + std::to_string(i) + ", fit " + CombinationText(row.r3));
            EXPECT_LT(row.measuredFromMillivolts, row.measuredToMillivolts);
            if (i > 0) {
                EXPECT_NEAR(row.measuredFromMillivolts, table.rows[i - 1].measuredToMillivolts,
                            1e-6);
            }
            if (row.measuredFromMillivolts <= 0 && 0 <= row.measuredToMillivolts) {
                coversZero = true;
                EXPECT_EQ(row.r3.Ohms(), nearest.r3.Ohms()) << "a right board keeps its R3";
            }
            const double middle = (row.measuredFromMillivolts + row.measuredToMillivolts) / 2;
            // Before boards are drawn for it, the band is that of the sensor off in span alone:
            // from the lower to the higher of what the row's R3 leaves at its two ends.
            EXPECT_EQ(row.remainingBasis, RemainingBasis::SpanOnly);
            std::vector<double> atEnds;
            for (const double measured : {row.measuredFromMillivolts, row.measuredToMillivolts}) {
                const double span =
                    SpanForMeasured(r, edition, p1, p2, nearest.r3.Ohms(), measured);
                const BenchErrors mended = TrimmedBench(r, edition, p1, row.r3.Ohms(), span);
                atEnds.push_back(mended.At(r.state, p2));
                EXPECT_LE(std::fabs(mended.Other(r.state, p2)),
                          std::fabs(mended.At(r.state, p2)) + 1e-6);
            }
            EXPECT_NEAR(row.remainingLowMillivolts, std::min(atEnds[0], atEnds[1]), 1e-6);
            EXPECT_NEAR(row.remainingHighMillivolts, std::max(atEnds[0], atEnds[1]), 1e-6);
            const double span = SpanForMeasured(r, edition, p1, p2, nearest.r3.Ohms(), middle);
            const double left =
                std::fabs(TrimmedBench(r, edition, p1, row.r3.Ohms(), span).At(r.state, p2));
            EXPECT_LE(left, std::max(std::fabs(row.remainingLowMillivolts),
                                     std::fabs(row.remainingHighMillivolts)));
            const auto value = NearestByRatio(Series::E96, row.r3.Ohms());
            ASSERT_TRUE(value.has_value());
            StandardValue other = *value;
            for (int k = 0; k < 3; ++k) other = NextBelow(Series::E96, other);
            for (int k = 0; k < 7; ++k, other = NextAbove(Series::E96, other)) {
                const double ohms = Ohms(Series::E96, other);
                EXPECT_GE(std::fabs(TrimmedBench(r, edition, p1, ohms, span).At(r.state, p2)),
                          left - 1e-9)
                    << ohms << " Ohms leaves less at measured " << middle;
            }
        }
        EXPECT_TRUE(coversZero);
    }
}

// A table of R3 joined from up to two parts cuts the error read into equal steps, and a step takes
// the fewest parts that leave no more than a tenth of the step: a row of one part leaves at most
// that on the bench, and a row of two is one where no single value of the series nearby would,
// of two parts that both count on a real board.
TEST_P(Calibrating, ASearchedRowTakesTheFewestPartsThatLeaveATenthOfItsStep) {
    const Edition edition = std::get<0>(GetParam());
    const EntryTexts& entries = std::get<1>(GetParam());
    const DesignRecord r = Designed(edition, entries);
    const FittedR3 nearest = Fitted(r, SeriesRequest());
    StandardValueRequest twoParts = SeriesRequest();
    twoParts.r3Parts = 2;
    const Calibration c = CalibratedAt(r, edition, nearest, std::nullopt, true, twoParts);
    ASSERT_TRUE(c.selectOnTest.has_value());
    const std::vector<SelectOnTestRow>& rows = c.selectOnTest->rows;
    ASSERT_GE(rows.size(), 5U);
    // The rows but the first and the last are whole steps.
    const double step = rows[1].measuredToMillivolts - rows[1].measuredFromMillivolts;
    const double p1 = c.test.readingInHg;
    const double p2 = c.selectOnTest->secondReadingInHg;
    int single = 0;
    int joined = 0;
    for (std::size_t i = 1; i + 1 < rows.size(); ++i) {
        const SelectOnTestRow& row = rows[i];
        SCOPED_TRACE("row " + std::to_string(i) + ", fit " + CombinationText(row.r3));
        EXPECT_NEAR(row.measuredToMillivolts - row.measuredFromMillivolts, step, 1e-6 * step);
        const double middle = (row.measuredFromMillivolts + row.measuredToMillivolts) / 2;
        const double span = SpanForMeasured(r, edition, p1, p2, nearest.r3.Ohms(), middle);
        const auto left = [&](double ohms) {
            return std::fabs(TrimmedBench(r, edition, p1, ohms, span).Largest());
        };
        if (row.r3.partsOhms.size() == 1) {
            ++single;
            EXPECT_LE(left(row.r3.Ohms()), step / 10 + 1e-6) << "a step of " << step << " mV";
            continue;
        }
        ++joined;
        // Neither part is below the 1 % of an E96 part it joins: the smaller in series, or the
        // larger in parallel, moves the pair by less than its partner's own tolerance.
        ASSERT_EQ(row.r3.partsOhms.size(), 2U);
        const double small = std::min(row.r3.partsOhms[0], row.r3.partsOhms[1]);
        const double large = std::max(row.r3.partsOhms[0], row.r3.partsOhms[1]);
        const double moves =
            row.r3.connection == Connection::Series ? small / (small + large) : small / large;
        EXPECT_GE(moves, 0.01) << "a part that its partner's tolerance swamps";
        const auto value = NearestByRatio(Series::E96, row.r3.Ohms());
        ASSERT_TRUE(value.has_value());
        StandardValue other = *value;
        for (int k = 0; k < 3; ++k) other = NextBelow(Series::E96, other);
        for (int k = 0; k < 7; ++k, other = NextAbove(Series::E96, other)) {
            EXPECT_GT(left(Ohms(Series::E96, other)), step / 10 - 1e-6)
                << Ohms(Series::E96, other) << " Ohms alone would do, a step of " << step << " mV";
        }
    }
    EXPECT_GT(joined, 0) << "no step needed two parts";
    RecordProperty("single_part_rows", single);
}

// The tolerance analysis's own board with its sensor drawn off in span (drawn_board_trim.h),
// trimmed at the design point as the table's rows are: each row's R3 leaves there what the row
// states.
TEST(SelectOnTest, AgreesWithTheToleranceAnalysesDrawnSensor) {
    for (const Edition edition : kEditions) {
        const DesignRecord r = Designed(edition, InitialEntryTexts());
        const FittedR3 nearest = Fitted(r, SeriesRequest());
        const Calibration c = CalibratedAt(r, edition, nearest, std::nullopt, true);
        const SelectOnTest& table = c.selectOnTest.value();
        const double p2 = table.secondReadingInHg;
        for (const SelectOnTestRow& row : table.rows) {
            const double span = SpanForMeasured(r, edition, c.test.readingInHg, p2,
                                                nearest.r3.Ohms(), row.measuredFromMillivolts);
            const CircuitModel& model = ModelOf(edition);
            const DrawnBoardTrimmer trimmer(r.state, model, row.r3,
                                            ToleratedParts(model.DescribeBoard(r.state), row.r3, 0,
                                                           SensorSupplyWiring::Ratiometric, {}),
                                            SensorSupplyWiring::Ratiometric);
            std::vector<double> deviations(trimmer.Parts().size(), 0.0);
            for (std::size_t i = 0; i < deviations.size(); ++i) {
                if (trimmer.Parts()[i].kind == ToleranceKind::SensorSpan) deviations[i] = span;
            }
            const DrawnBoardTrim drawn = trimmer.Trim(deviations);
            ASSERT_TRUE(drawn.trimmable);
            // The row's first reading leaves one end of its band, the lower or the higher.
            const double left =
                p2 == r.state.SiteInputs[1] ? drawn.loMillivolts : drawn.hiMillivolts;
            EXPECT_NEAR(std::min(std::fabs(left - row.remainingLowMillivolts),
                                 std::fabs(left - row.remainingHighMillivolts)),
                        0, 1e-6)
                << ::testing::PrintToString(edition) << ", " << CombinationText(row.r3);
        }
    }
}

// A sensor 1.5 % off in span, E192 parts: the error read at the second reading picks a row, and
// its R3 brings the board within the row's bound, below what the fitted R3 leaves.
TEST(SelectOnTest, MendsASensorOffInSpan) {
    for (const Edition edition : kEditions) {
        const DesignRecord r = Designed(edition, InitialEntryTexts());
        const FittedR3 nearest = Fitted(r, SeriesRequest(Series::E192));
        const Calibration c =
            CalibratedAt(r, edition, nearest, std::nullopt, true, SeriesRequest(Series::E192));
        const SelectOnTest& table = c.selectOnTest.value();
        const BenchErrors off =
            TrimmedBench(r, edition, c.test.readingInHg, nearest.r3.Ohms(), 0.015);
        const double measured = off.At(r.state, table.secondReadingInHg);
        const auto row = std::find_if(table.rows.begin(), table.rows.end(), [&](const auto& x) {
            return x.measuredFromMillivolts <= measured && measured <= x.measuredToMillivolts;
        });
        ASSERT_NE(row, table.rows.end()) << measured;
        const double mended = TrimmedBench(r, edition, c.test.readingInHg, row->r3.Ohms(), 0.015)
                                  .At(r.state, table.secondReadingInHg);
        EXPECT_LE(std::fabs(mended), std::max(std::fabs(row->remainingLowMillivolts),
                                              std::fabs(row->remainingHighMillivolts)));
        EXPECT_LT(std::fabs(mended), std::fabs(measured)) << ::testing::PrintToString(edition);
        EXPECT_NE(row->r3.Ohms(), nearest.r3.Ohms());
    }
}

// The steps as the technician reads them: in order, with the calibration's own figures, in the
// unit the test pressure was typed in, and one line of the table for each row.
TEST(CalibrationText, GivesTheStepsWithTheirFigures) {
    const DesignRecord r = Designed(Edition::E30, InitialEntryTexts());
    const FittedR3 nearest = Fitted(r, SeriesRequest());
    CalibrationRequest request;
    request.testPressure = ReadTyped("1013hPa", "test pressure");
    request.selectOnTest = true;
    const Calibration c =
        Calibrate(r.state, r.typed, ModelOf(Edition::E30), nearest, SeriesRequest(), request);
    const std::string text = CalibrationText(c);
    std::size_t at = 0;
    for (const std::string& step :
         {std::string("1. Fit R3 = 1820 Ohms."), std::string("2. Apply 1013.00 hPa (29.914 inHg)"),
          "3. Turn the trimmer until the output reads " + Fixed(c.test.setOutputVolts, 4) + " V",
          "falls " + Fixed(-c.test.millivoltsPerOhm, 3) + " mV",
          "at LoBaro " + Signed(c.test.lo.millivolts, 2) + " mV",
          "The best test point for this R3 is " + ReadingText(c.best->readingInHg, "hPa"),
          std::string("4. Apply 948.19 hPa (28.000 inHg)"), std::string("5. Find the error")}) {
        const std::size_t found = text.find(step, at);
        ASSERT_NE(found, std::string::npos) << step << " after " << at << " in\n" << text;
        at = found;
    }
    for (const SelectOnTestRow& row : c.selectOnTest->rows) {
        const std::string line =
            Signed(row.measuredFromMillivolts, 1) + " to " + Signed(row.measuredToMillivolts, 1);
        const std::size_t found = text.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << " in\n" << text;
        EXPECT_NE(text.find(CombinationText(row.r3) + " Ohms", found), std::string::npos);
        at = found;
    }
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    const auto& [edition, entries] = info.param;
    return testing::EditionEntriesName(edition, entries);
}

const std::vector<EntryTexts> kCalibrated = {
    InitialEntryTexts(),
    Entries("1000"),
    Entries("5000", "26", "32", "0.5", "4.5"),
    Entries("10000", "24", "31", "1", "9"),
    Entries("2500", "27", "30.5", "0.5", "5"),
};

// An error left as engineers write it: to 0.01 mV with what it costs in hPa, "within 0.01 mV"
// below 0.01 mV, just either side of each edge, and none at all where the board is trimmed.
TEST(ErrorLeftText, GivesTheFigureToWhatABenchCanActOn) {
    struct Written {
        double millivolts, hectopascals;
        const char* signed_;
        const char* largest;
    };
    for (const Written& c : {
             Written{0, 0, "nothing (the trim sets it)", "within 0.01 mV"},
             Written{-0.006, -0.0001, "within 0.01 mV", "within 0.01 mV"},
             Written{0.0099, 0.00014, "within 0.01 mV", "within 0.01 mV"},
             Written{0.0101, 0.00015, "+0.01 mV (under 0.001 hPa)",
                     "at most 0.01 mV (under 0.001 hPa)"},
             Written{-0.066, -0.00096, "-0.07 mV (-0.001 hPa)", "at most 0.07 mV (0.001 hPa)"},
             Written{0.02, 0.00049, "+0.02 mV (under 0.001 hPa)",
                     "at most 0.02 mV (under 0.001 hPa)"},
             Written{-27.866, -0.4044, "-27.87 mV (-0.404 hPa)", "at most 27.87 mV (0.404 hPa)"},
         }) {
        const ErrorFigures error{.millivolts = c.millivolts, .hectopascals = c.hectopascals};
        EXPECT_EQ(ErrorLeftText(error), c.signed_) << c.millivolts;
        EXPECT_EQ(LargestLeftText(error), c.largest) << c.millivolts;
    }
}

INSTANTIATE_TEST_SUITE_P(Spread, Calibrating,
                         ::testing::Combine(::testing::ValuesIn(kEditions),
                                            ::testing::ValuesIn(kCalibrated)),
                         CaseName);
INSTANTIATE_TEST_SUITE_P(Spread, CalibratingABoardThatIsItsDesign,
                         ::testing::ValuesIn(testing::WhoseBoardIsItsDesign(kCalibrated)),
                         CaseName);

}  // namespace
}  // namespace velmarq::designer
