// The band of the error in service against temperature: where it is read, and its points against
// the worst case at the range's ends, a brute force over every corner inside the range, and the
// percentiles of the boards drawn and read one by one in a plain loop.
#include "designer/tolerance/service_band.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "designer/tolerance/monte_carlo.h"
#include "tests/core/test_support.h"
#include "tests/designer/designer_test_support.h"
#include "tests/designer/service_brute_force.h"

namespace velmarq::designer {
namespace {

using testing::Designed;
using testing::kE96;

struct CelsiusCase {
    std::string name;
    ServiceConditions at;
    std::vector<double> expected;
};

void PrintTo(const CelsiusCase& c, std::ostream* os) { *os << c.name; }

class BandCelsius : public ::testing::TestWithParam<CelsiusCase> {};

TEST_P(BandCelsius, AreTheEndsTheStepsAndTheCalibrationInside) {
    const CelsiusCase& c = GetParam();
    EXPECT_EQ(ServiceBandCelsius(c.at), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, BandCelsius,
    ::testing::Values(
        // 25 °C is one of the steps: not twice.
        CelsiusCase{"CalibrationOnAStep",
                    {.loCelsius = 0, .hiCelsius = 40},
                    {0, 5, 10, 15, 20, 25, 30, 35, 40}},
        CelsiusCase{"CalibrationBetweenSteps",
                    {.loCelsius = -10, .hiCelsius = 50},
                    {-10, -2.5, 5, 12.5, 20, 25, 27.5, 35, 42.5, 50}},
        CelsiusCase{"CalibrationInsertedInOrder",
                    {.loCelsius = -20, .hiCelsius = 60, .calibrationCelsius = 23},
                    {-20, -10, 0, 10, 20, 23, 30, 40, 50, 60}},
        // At an end, or outside the range: the ends are the range's.
        CelsiusCase{"CalibrationAtTheHighEnd",
                    {.loCelsius = -15, .hiCelsius = 25},
                    {-15, -10, -5, 0, 5, 10, 15, 20, 25}},
        CelsiusCase{"CalibrationBelowTheRange",
                    {.loCelsius = 30, .hiCelsius = 46},
                    {30, 32, 34, 36, 38, 40, 42, 44, 46}},
        CelsiusCase{"OneTemperature", {.loCelsius = 40, .hiCelsius = 40}, {40}}),
    [](const auto& param) { return param.param.name; });

// The parts of the initial design of edition 20 with a few of them varied and moving, few enough
// for a brute force over every corner of the tolerances and of the moves.
std::vector<ToleratedPart> FewParts(const DesignRecord& record) {
    std::vector<ToleratedPart> parts = testing::DefaultParts(record, Edition::E20, kE96);
    SetServiceCoefficients(parts, SensorSupplyWiring::Ratiometric, {}, {});
    for (ToleratedPart& part : parts) {
        const std::string& n = part.name;
        if (n != "sensor-span" && n != "chain" && n != "stage1-feedback") part.tolerance = 0;
        if (n != "chain" && n != "sensor-span" && n != "sensor-offset" && n != "reference") {
            part.tempco = 0;
        }
        part.driftPerYear = n == "sensor-offset" ? 0.0005 : 0.0;
    }
    return parts;
}

TEST(ServiceBand, WorstCaseAtTheEndsIsTheServiceWorstCaseAndInsideEveryCornerSolved) {
    const DesignRecord record = Designed(Edition::E20, InitialEntryTexts(), kE96);
    const std::vector<ToleratedPart> parts = FewParts(record);
    const DrawnBoardTrimmer boards = testing::TrimmerOf(record, Edition::E20, kE96, parts);
    const ServiceConditions at{.loCelsius = -25, .hiCelsius = 55, .years = 2};
    const ServiceBand band = FindServiceWorstCaseBand(boards, nullptr, at);
    EXPECT_FALSE(band.ofBoards);
    ASSERT_EQ(band.points.size(), 9U);  // -25, -15, ..., 55: 25 is a step

    const ServiceWorstCase ends = FindServiceWorstCase(boards, nullptr, at);
    for (const auto& [point, end] : {std::pair{band.points.front(), ends.ends[0]},
                                     std::pair{band.points.back(), ends.ends[1]}}) {
        EXPECT_EQ(point.celsius, end.celsius);
        EXPECT_EQ(point.lo->low, end.lo->min.millivolts);
        EXPECT_EQ(point.lo->high, end.lo->max.millivolts);
        EXPECT_EQ(point.hi->low, end.hi->min.millivolts);
        EXPECT_EQ(point.hi->high, end.hi->max.millivolts);
    }

    // 5 °C, inside the range, 20 K from the calibration; and 25 °C itself, where only the drift
    // moves the parts.
    for (const std::size_t inner : {3U, 5U}) {
        const ServiceBandPoint& point = band.points[inner];
        const testing::BruteForceExtremes x =
            testing::ServiceExtremesOfEveryCorner(boards, parts, point.celsius, at.years);
        EXPECT_NEAR(point.lo->low, x.loMin, 1e-9) << point.celsius;
        EXPECT_NEAR(point.lo->high, x.loMax, 1e-9) << point.celsius;
        EXPECT_NEAR(point.hi->low, x.hiMin, 1e-9) << point.celsius;
        EXPECT_NEAR(point.hi->high, x.hiMax, 1e-9) << point.celsius;
    }
    // The band narrows towards the calibration: at 25 °C it is inside the band at either end.
    const ServiceBandPoint& calibrated = band.points[5];
    EXPECT_EQ(calibrated.celsius, 25);
    EXPECT_GT(calibrated.hi->low, band.points.front().hi->low);
    EXPECT_LT(calibrated.hi->high, band.points.back().hi->high);
}

// The percentile p of sorted errors as numpy's default: linear between the ranks about (n-1) p.
double Percentile(std::vector<double> errors, double p) {
    std::sort(errors.begin(), errors.end());
    const double h = static_cast<double>(errors.size() - 1) * p;
    const auto below = static_cast<std::size_t>(std::floor(h));
    if (below + 1 >= errors.size()) return errors.back();
    return errors[below] + (h - static_cast<double>(below)) * (errors[below + 1] - errors[below]);
}

TEST(ServiceBand, BoardsAtAnInnerTemperatureAreThePercentilesOfEachBoardReadThere) {
    const DesignRecord record = Designed(Edition::E20, InitialEntryTexts(), kE96);
    std::vector<ToleratedPart> parts = testing::DefaultParts(record, Edition::E20, kE96);
    SetServiceCoefficients(parts, SensorSupplyWiring::Ratiometric, {}, {});
    const DrawnBoardTrimmer boards = testing::TrimmerOf(record, Edition::E20, kE96, parts);
    const ServiceConditions at{.loCelsius = -10, .hiCelsius = 50, .years = 1};
    MonteCarloRequest run;
    run.boards = 6000;
    run.seed = 5;
    run.distribution = Distribution::Normal;
    run.threads = 1;
    const ServiceBand one = RunServiceMonteCarloBand(boards, at, run);
    run.threads = 4;
    const ServiceBand four = RunServiceMonteCarloBand(boards, at, run);
    ASSERT_TRUE(one.ofBoards);
    ASSERT_EQ(one.points.size(), four.points.size());
    for (std::size_t i = 0; i < one.points.size(); ++i) {
        EXPECT_EQ(one.points[i].lo->low, four.points[i].lo->low);
        EXPECT_EQ(one.points[i].hi->high, four.points[i].hi->high);
    }

    // 12.5 °C: each board drawn from the same streams, trimmed, read there, here.
    const ServiceBandPoint& point = one.points[3];
    ASSERT_EQ(point.celsius, 12.5);
    const std::size_t n = parts.size();
    std::vector<ToleratedPart> coefficients = parts, drifts = parts;
    for (std::size_t i = 0; i < n; ++i) {
        coefficients[i].tolerance = parts[i].tempco;
        drifts[i].tolerance = parts[i].driftPerYear;
    }
    std::vector<double> lo, hi;
    for (std::uint64_t b = 0; b < run.boards; ++b) {
        std::vector<double> initial(n), coefficient(n), drift(n), moved(n);
        DrawDeviations(parts, run.distribution, run.seed, b, initial);
        DrawDeviations(coefficients, run.distribution, run.seed, b, coefficient,
                       DrawStream::Coefficients);
        DrawDeviations(drifts, run.distribution, run.seed, b, drift, DrawStream::Drifts);
        const DrawnBoardTrim calibrated = boards.Trim(initial);
        if (!calibrated.trimmable) continue;
        for (std::size_t i = 0; i < n; ++i) {
            moved[i] = initial[i] + coefficient[i] * (point.celsius - 25) + drift[i] * at.years;
        }
        const DrawnBoardTrim read = boards.ReadAt(moved, calibrated.wiper);
        lo.push_back(read.loMillivolts);
        hi.push_back(read.hiMillivolts);
    }
    ASSERT_GT(lo.size(), run.boards * 9 / 10);
    EXPECT_NEAR(point.lo->low, Percentile(lo, 0.00135), 1e-9);
    EXPECT_NEAR(point.lo->high, Percentile(lo, 0.99865), 1e-9);
    EXPECT_NEAR(point.hi->low, Percentile(hi, 0.00135), 1e-9);
    EXPECT_NEAR(point.hi->high, Percentile(hi, 0.99865), 1e-9);
}

}  // namespace
}  // namespace velmarq::designer
