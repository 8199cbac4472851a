// The board in service against the bench's figures, closed forms, a brute force over every
// corner and a plain simulation written here.
#include "designer/tolerance/in_service.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/edition_models.h"
#include "designer/tolerance/monte_carlo.h"
#include "designer/tolerance/worst_case.h"
#include "tests/core/test_support.h"
#include "tests/designer/designer_test_support.h"

namespace velmarq::designer {
namespace {

using testing::DefaultParts;
using testing::Designed;
using testing::kE96;

// The parts of the initial design of `edition` with their default coefficients.
std::vector<ToleratedPart> ServiceParts(const DesignRecord& record, Edition edition) {
    std::vector<ToleratedPart> parts = DefaultParts(record, edition, kE96);
    SetServiceCoefficients(parts, SensorSupplyWiring::Ratiometric, {}, {});
    return parts;
}

DrawnBoardTrimmer Trimmer(const DesignRecord& record, Edition edition,
                          std::vector<ToleratedPart> parts) {
    return testing::TrimmerOf(record, edition, kE96, std::move(parts));
}

// Every coefficient and drift 0 and no range: the board in service is the board on the bench,
// its worst case and its Monte Carlo the bench's, bit for bit.
TEST(InService, WithNothingMovingIsTheBenchToTheBit) {
    for (const Edition edition : kEditions) {
        const DesignRecord record = Designed(edition, InitialEntryTexts(), kE96);
        std::vector<ToleratedPart> parts = ServiceParts(record, edition);
        for (ToleratedPart& part : parts) part.tempco = part.driftPerYear = 0;
        const DrawnBoardTrimmer boards = Trimmer(record, edition, parts);
        const ServiceConditions at{.loCelsius = -20, .hiCelsius = 50, .years = 3};
        const WorstCase bench = FindWorstCase(boards);
        const ServiceWorstCase service = FindServiceWorstCase(boards, nullptr, at);
        ASSERT_EQ(service.ends.size(), 2U);
        EXPECT_EQ(service.corners, bench.corners);
        for (const ServiceEnd& end : service.ends) {
            EXPECT_EQ(end.lo->min.millivolts, bench.lo->min.millivolts);
            EXPECT_EQ(end.lo->max.millivolts, bench.lo->max.millivolts);
            EXPECT_EQ(end.hi->min.millivolts, bench.hi->min.millivolts);
            EXPECT_EQ(end.hi->max.millivolts, bench.hi->max.millivolts);
            EXPECT_EQ(end.lo->min.tolerances, bench.lo->min.corner);
        }
        MonteCarloRequest run;
        run.boards = 3000;
        run.seed = 11;
        run.limitMillivolts = 40;
        const ErrorStatistics bare = RunMonteCarlo(boards, run);
        const ErrorStatistics served = RunServiceMonteCarlo(boards, at, run);
        EXPECT_EQ(served.withinLimit, bare.withinLimit);
        EXPECT_EQ(served.lo->mean, bare.lo->mean);
        EXPECT_EQ(served.hi->percentiles, bare.hi->percentiles);
        EXPECT_EQ(served.lo->min, bare.lo->min);
    }
}

// The reference, the sensor's supply and the amplifiers held exact and still: the board is the
// board without them, its worst case, Monte Carlo and in-service figures bit for bit those of a
// parts list that does not have them at all.
TEST(InService, TheNewSourcesHeldExactAreTheBoardWithoutThem) {
    const std::vector<std::string> sources = {"reference", "sensor-supply", "stage1-amp-offset",
                                              "stage2-amp-offset"};
    const auto isSource = [&](const ToleratedPart& part) {
        return std::find(sources.begin(), sources.end(), part.name) != sources.end();
    };
    for (const Edition edition : kEditions) {
        const DesignRecord record = Designed(edition, InitialEntryTexts(), kE96);
        std::vector<ToleratedPart> held = ServiceParts(record, edition);
        std::vector<ToleratedPart> without;
        for (ToleratedPart& part : held) {
            if (isSource(part)) {
                part.tolerance = part.tempco = part.driftPerYear = 0;
            } else {
                without.push_back(part);
            }
        }
        ASSERT_EQ(held.size(), without.size() + sources.size());
        const DrawnBoardTrimmer heldBoards = Trimmer(record, edition, held);
        const DrawnBoardTrimmer withoutBoards = Trimmer(record, edition, without);
        const WorstCase heldWorst = FindWorstCase(heldBoards);
        const WorstCase withoutWorst = FindWorstCase(withoutBoards);
        EXPECT_EQ(heldWorst.corners, withoutWorst.corners);
        ASSERT_TRUE(heldWorst.lo && heldWorst.hi && withoutWorst.lo && withoutWorst.hi);
        EXPECT_EQ(heldWorst.lo->min.millivolts, withoutWorst.lo->min.millivolts);
        EXPECT_EQ(heldWorst.lo->max.millivolts, withoutWorst.lo->max.millivolts);
        EXPECT_EQ(heldWorst.hi->min.millivolts, withoutWorst.hi->min.millivolts);
        EXPECT_EQ(heldWorst.hi->max.millivolts, withoutWorst.hi->max.millivolts);
        MonteCarloRequest run;
        run.boards = 2000;
        run.seed = 3;
        run.limitMillivolts = 40;
        const ErrorStatistics heldRun = RunMonteCarlo(heldBoards, run);
        const ErrorStatistics withoutRun = RunMonteCarlo(withoutBoards, run);
        EXPECT_EQ(heldRun.withinLimit, withoutRun.withinLimit);
        EXPECT_EQ(heldRun.lo->percentiles, withoutRun.lo->percentiles);
        EXPECT_EQ(heldRun.hi->mean, withoutRun.hi->mean);
        EXPECT_EQ(heldRun.hi->max, withoutRun.hi->max);
        const ServiceConditions at{.loCelsius = -10, .hiCelsius = 40, .years = 1};
        const ErrorStatistics heldService = RunServiceMonteCarlo(heldBoards, at, run);
        const ErrorStatistics withoutService = RunServiceMonteCarlo(withoutBoards, at, run);
        EXPECT_EQ(heldService.withinLimit, withoutService.withinLimit);
        EXPECT_EQ(heldService.lo->percentiles, withoutService.lo->percentiles);
        EXPECT_EQ(heldService.hi->percentiles, withoutService.hi->percentiles);
    }
}

// An offset at the sensor or at stage 2's input, moving alone with temperature, reaches the
// output through the gains after it, the wiper left where the nominal board's trim put it: the
// error at each end of the range is the nominal board's, give or take Gain1 Gain2 (or Gain2)
// times the coefficient times the difference in temperature.
TEST(InService, AnOffsetsCoefficientAloneMovesTheOutputByTheGainsAfterIt) {
    for (const Edition edition : kEditions) {
        const DesignRecord record = Designed(edition, InitialEntryTexts(), kE96);
        for (const char* name : {"sensor-offset", "stage1-amp-offset", "stage2-amp-offset"}) {
            std::vector<ToleratedPart> parts = ServiceParts(record, edition);
            for (ToleratedPart& part : parts) {
                part.tolerance = 0;
                part.driftPerYear = 0;
                part.tempco = part.name == name ? 0.0002 : 0.0;
            }
            const DrawnBoardTrimmer boards = Trimmer(record, edition, parts);
            const DrawnBoardTrim nominal = boards.Nominal();
            const CircuitModel& model = ModelOf(edition);
            const BoardDescription board = model.DescribeBoard(record.state);
            const StageConstants stages = model.Stages(board.Nominal());
            const double r3 = (boards.R3().Ohms() + board.trims.r3Ohms) / 1000;
            const double gain2 = 1 + r3 / stages.legsParallel;
            const double gains = std::string(name) == "stage2-amp-offset"
                                     ? gain2
                                     : gain2 * Stage1Gain(stages, nominal.wiper);
            const ServiceConditions at{.loCelsius = -10, .hiCelsius = 45};
            const ServiceWorstCase worst = FindServiceWorstCase(boards, nullptr, at);
            for (const ServiceEnd& end : worst.ends) {
                const double moved = gains * 0.0002 * std::fabs(end.celsius - 25) * 1000;
                EXPECT_NEAR(end.lo->min.millivolts, nominal.loMillivolts - moved, 1e-9) << name;
                EXPECT_NEAR(end.lo->max.millivolts, nominal.loMillivolts + moved, 1e-9) << name;
                EXPECT_NEAR(end.hi->max.millivolts, nominal.hiMillivolts + moved, 1e-9) << name;
            }
        }
    }
}

// The worst case in service against every corner of the tolerances and of the moves in
// service, each board calibrated and read here.
TEST(InService, WorstCaseIsTheExtremeOfEveryCornerSolvedOneByOne) {
    for (const Edition edition : kEditions) {
        const DesignRecord record = Designed(edition, InitialEntryTexts(), kE96);
        std::vector<ToleratedPart> parts = ServiceParts(record, edition);
        std::vector<std::size_t> varied, moving;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            const std::string& n = parts[i].name;
            if (n != "sensor-span" && n != "chain" && n != "stage1-feedback")
                parts[i].tolerance = 0;
            if (n != "chain" && n != "reference" && n != "sensor-offset" && n != "stage2-leg-b") {
                parts[i].tempco = 0;
            }
            if (n == "reference") parts[i].tolerance = 0.001;
            parts[i].driftPerYear = n == "sensor-offset" ? 0.0005 : 0.0;
            if (parts[i].tolerance != 0) varied.push_back(i);
            if (parts[i].tempco != 0 || parts[i].driftPerYear != 0) moving.push_back(i);
        }
        const DrawnBoardTrimmer boards = Trimmer(record, edition, parts);
        const ServiceConditions at{.loCelsius = -25, .hiCelsius = 60, .years = 2};
        const ServiceWorstCase worst = FindServiceWorstCase(boards, nullptr, at);
        for (const ServiceEnd& end : worst.ends) {
            constexpr double kInf = std::numeric_limits<double>::infinity();
            double loMin = kInf, loMax = -kInf, hiMin = kInf, hiMax = -kInf;
            for (std::size_t a = 0; a < std::size_t{1} << varied.size(); ++a) {
                std::vector<double> initial(parts.size(), 0.0);
                for (std::size_t j = 0; j < varied.size(); ++j) {
                    const ToleratedPart& p = parts[varied[j]];
                    initial[varied[j]] = (a >> j & 1U) != 0 ? p.tolerance : -p.tolerance;
                }
                const DrawnBoardTrim calibrated = boards.Trim(initial);
                ASSERT_TRUE(calibrated.trimmable);
                for (std::size_t b = 0; b < std::size_t{1} << moving.size(); ++b) {
                    std::vector<double> moved = initial;
                    for (std::size_t j = 0; j < moving.size(); ++j) {
                        const ToleratedPart& p = parts[moving[j]];
                        const double limit =
                            p.tempco * std::fabs(end.celsius - 25) + p.driftPerYear * 2;
                        moved[moving[j]] += (b >> j & 1U) != 0 ? limit : -limit;
                    }
                    const DrawnBoardTrim read = boards.ReadAt(moved, calibrated.wiper);
                    loMin = std::min(loMin, read.loMillivolts);
                    loMax = std::max(loMax, read.loMillivolts);
                    hiMin = std::min(hiMin, read.hiMillivolts);
                    hiMax = std::max(hiMax, read.hiMillivolts);
                }
            }
            EXPECT_NEAR(end.lo->min.millivolts, loMin, 1e-9) << end.celsius;
            EXPECT_NEAR(end.lo->max.millivolts, loMax, 1e-9) << end.celsius;
            EXPECT_NEAR(end.hi->min.millivolts, hiMin, 1e-9) << end.celsius;
            EXPECT_NEAR(end.hi->max.millivolts, hiMax, 1e-9) << end.celsius;
        }
    }
}

// The Monte Carlo in service against a plain simulation: each board drawn here (its own
// generator, uniform within each limit), trimmed at the design point, read at both ends of the
// range after the years; the yields agree within their sampling error.
TEST(InService, MonteCarloAgreesWithAPlainSimulation) {
    const Edition edition = Edition::E20;
    const DesignRecord record = Designed(edition, InitialEntryTexts(), kE96);
    const std::vector<ToleratedPart> parts = ServiceParts(record, edition);
    const DrawnBoardTrimmer boards = Trimmer(record, edition, parts);
    const ServiceConditions at{.loCelsius = 0, .hiCelsius = 40, .years = 1};
    const double limit = 150;
    const std::uint64_t n = 20000;
    MonteCarloRequest run;
    run.boards = n;
    run.limitMillivolts = limit;
    run.threads = 4;
    const ErrorStatistics mc = RunServiceMonteCarlo(boards, at, run);

    std::mt19937_64 generator(2027);
    std::uniform_real_distribution<double> flat(-1, 1);
    std::uint64_t within = 0;
    for (std::uint64_t b = 0; b < n; ++b) {
        std::vector<double> initial(parts.size()), tempco(parts.size()), drift(parts.size());
        for (std::size_t i = 0; i < parts.size(); ++i) {
            initial[i] = parts[i].tolerance * flat(generator);
            tempco[i] = parts[i].tempco * flat(generator);
            drift[i] = parts[i].driftPerYear * flat(generator);
        }
        const DrawnBoardTrim calibrated = boards.Trim(initial);
        if (!calibrated.trimmable) continue;
        bool good = true;
        for (const double celsius : {at.loCelsius, at.hiCelsius}) {
            std::vector<double> moved(parts.size());
            for (std::size_t i = 0; i < parts.size(); ++i) {
                moved[i] = initial[i] + tempco[i] * (celsius - 25) + drift[i] * at.years;
            }
            const DrawnBoardTrim read = boards.ReadAt(moved, calibrated.wiper);
            good = good && std::fabs(read.loMillivolts) <= limit &&
                   std::fabs(read.hiMillivolts) <= limit;
        }
        within += good ? 1 : 0;
    }
    const double p = static_cast<double>(within) / n;
    const double q = static_cast<double>(*mc.withinLimit) / n;
    // Two independent estimates: their difference within 4.5 of its standard errors.
    EXPECT_NEAR(q, p, 4.5 * std::sqrt(2 * p * (1 - p) / n)) << within << " " << *mc.withinLimit;
    EXPECT_GT(p, 0.05);
    EXPECT_LT(p, 0.95);
}

// The budget's root-sum-square is the root of its rows' squares, each row's the root of its
// sources'; its rows come heaviest first over the whole range; and taking its largest source away
// improves the yield in service more than taking away either of the next two.
TEST(InService, BudgetAddsUpAndItsLargestRowHelpsTheYieldMost) {
    const Edition edition = Edition::E20;
    const DesignRecord record = Designed(edition, InitialEntryTexts(), kE96);
    const std::vector<ToleratedPart> parts = ServiceParts(record, edition);
    const ServiceConditions at{.loCelsius = -10, .hiCelsius = 50, .years = 1};
    const ErrorBudget budget = FindErrorBudget(Trimmer(record, edition, parts), nullptr, at);
    ASSERT_GE(budget.rows.size(), 3U);
    double squares = 0;
    for (std::size_t i = 0; i < budget.rows.size(); ++i) {
        const BudgetRow& row = budget.rows[i];
        EXPECT_NEAR(row.Rss(),
                    std::sqrt(row.toleranceLeft * row.toleranceLeft +
                              row.temperature * row.temperature + row.drift * row.drift),
                    1e-12);
        squares += row.Rss() * row.Rss();
        if (i > 0) {
            EXPECT_GE(budget.rows[i - 1].rangeWeight, row.rangeWeight);
        }
    }
    EXPECT_NEAR(budget.RssMillivolts(), std::sqrt(squares), 1e-9);
    const auto yieldWithout = [&](const std::string& source) {
        std::vector<ToleratedPart> less = parts;
        for (ToleratedPart& part : less) {
            if (part.name == source) part.tolerance = part.tempco = part.driftPerYear = 0;
        }
        MonteCarloRequest run;
        run.boards = 20000;
        run.limitMillivolts = 100;
        run.threads = 4;
        return *RunServiceMonteCarlo(Trimmer(record, edition, less), at, run).withinLimit;
    };
    const std::uint64_t largest = yieldWithout(budget.rows[0].source);
    EXPECT_GT(largest, yieldWithout(budget.rows[1].source)) << budget.rows[0].source;
    EXPECT_GT(largest, yieldWithout(budget.rows[2].source)) << budget.rows[0].source;
}

// --tempco and --drift: ppm/K or mV/K by the part, set in order, "R3" every part of R3.
TEST(InService, CoefficientsAreReadAndSetAsTheToleranceIs) {
    EXPECT_EQ(ParseTempcoSetting("chain=25").value, 25);
    EXPECT_EQ(ParseTempcoSetting("Sensor-Offset = 0.05 mV/K").name, "sensor-offset");
    EXPECT_EQ(ParseDriftSetting("reference=10ppm/yr").value, 10);
    EXPECT_THROW(ParseTempcoSetting("sensor-offset=5ppm/K"), ToleranceError);
    EXPECT_THROW(ParseTempcoSetting("chain=-1"), ToleranceError);
    EXPECT_THROW(ParseTempcoSetting("chain=10001"), ToleranceError);
    EXPECT_THROW(ParseTempcoSetting("R4=10"), ToleranceError);
    const DesignRecord record = Designed(Edition::E30, InitialEntryTexts(), kE96);
    std::vector<ToleratedPart> parts = DefaultParts(record, Edition::E30, kE96);
    const std::vector<ToleranceSetting> tempcos = {{"chain", 30}, {"chain", 40}, {"R3", 15}};
    const std::vector<ToleranceSetting> drifts = {{"sensor-offset", 0.2}};
    SetServiceCoefficients(parts, SensorSupplyWiring::Separate, tempcos, drifts);
    for (const ToleratedPart& part : parts) {
        if (part.name == "chain") {
            EXPECT_DOUBLE_EQ(part.tempco, 40e-6);
        }
        if (part.name == "R3") {
            EXPECT_DOUBLE_EQ(part.tempco, 15e-6);
        }
        if (part.name == "sensor-offset") {
            EXPECT_DOUBLE_EQ(part.driftPerYear, 0.2e-3);
        }
        if (part.name == "sensor-supply") {
            EXPECT_DOUBLE_EQ(part.tempco, kRegulatorTempco);
        }
        if (part.name == "stage1-base") {
            EXPECT_DOUBLE_EQ(part.tempco, kMetalFilmTempco);
        }
    }
}

}  // namespace
}  // namespace velmarq::designer
