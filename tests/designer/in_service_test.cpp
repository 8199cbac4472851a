// The board in service against the bench's figures, closed forms, a brute force over every
// corner and a plain simulation written here.
#include "designer/tolerance/in_service.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/edition_models.h"
#include "designer/tolerance/monte_carlo.h"
#include "designer/tolerance/worst_case.h"
#include "tests/core/test_support.h"
#include "tests/designer/designer_test_support.h"
#include "tests/designer/service_brute_force.h"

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

// The board worked out apart from the program's trimmer: R3 as fitted, every part nominal but
// the ones moved, each by its own share (R3's part, not the model's trim of its shown value).
// Stage 2 gives gain2 (V3 + vos2) - ref R3 / B with
// gain2 = 1 + R3 / (A || B); stage 1 V3 = g(w) v - o1(w) at the wiper w, with
// g(w) = 1 + feedback / (base + w (1 - w) chain) and o1(w) = +-ref w (g(w) - 1); the sensor gives
// (0.2 + (v - 0.2)(1 + span)) p for a nominal v, its supply's share p = 1 + supply, times the
// reference's 1 + reference when it is derived from the reference.
struct Moves {
    double feedback = 0, r3 = 0, reference = 0, supply = 0, span = 0;  // shares off nominal
    bool ratiometric = true;
};

class IndependentBoard {
  public:
    IndependentBoard(const DesignState& d, Edition edition, double r3ShownOhms) : d_(d) {
        const CircuitModel& model = ModelOf(edition);
        const BoardDescription board = model.DescribeBoard(d);
        k_ = model.Stages(board.Nominal());
        r3Ohms_ = r3ShownOhms;
        r3TrimOhms_ = board.trims.r3Ohms;
        sign_ = d.Offset1 < 0 ? -1 : 1;
        vd_ = board.designPoint.sensorVolts;
        outd_ = board.designPoint.outputVolts;
    }

    double Output(const Moves& m, double w, double v) const {
        const double ref = 10 * (1 + m.reference);
        // The part moves; the model's fixed trim of the shown value does not.
        const double r3 = (r3Ohms_ * (1 + m.r3) + r3TrimOhms_) / 1000;
        const double gain2 = 1 + r3 / k_.legsParallel;
        const double g = 1 + k_.feedback * (1 + m.feedback) / (k_.base + w * (1 - w) * k_.chain);
        const double o1 = sign_ * ref * w * (g - 1);
        const double p = (1 + m.supply) * (m.ratiometric ? 1 + m.reference : 1);
        const double sensor = (0.2 + (v - 0.2) * (1 + m.span)) * p;
        return gain2 * (g * sensor - o1) - ref * r3 / k_.legB;
    }

    // The wiper that trims the nominal board at the design point: bisection from the design's
    // wiper out to the first change of sign.
    double TrimmedWiper() const {
        const auto miss = [&](double w) { return Output({}, w, vd_) - outd_; };
        double a = d_.NextWiper, b = d_.NextWiper;
        const bool sign0 = std::signbit(miss(a));
        for (double step = 1e-4; step < 1; step *= 1.5) {
            if (std::signbit(miss(d_.NextWiper - step)) != sign0) {
                a = d_.NextWiper - step;
                break;
            }
            if (std::signbit(miss(d_.NextWiper + step)) != sign0) {
                b = d_.NextWiper + step;
                break;
            }
        }
        for (int i = 0; i < 200; ++i) {
            const double mid = (a + b) / 2;
            (std::signbit(miss(mid)) == std::signbit(miss(a)) ? a : b) = mid;
        }
        return (a + b) / 2;
    }

    // Each end's error, mV, at the wiper `w` with the parts moved by `m`.
    std::pair<double, double> Errors(const Moves& m, double w) const {
        return {(Output(m, w, d_.LoVin) - d_.LoVolts) * 1000,
                (Output(m, w, d_.HiVin) - d_.HiVolts) * 1000};
    }

  private:
    const DesignState& d_;
    StageConstants k_{};
    double r3Ohms_ = 0, r3TrimOhms_ = 0, sign_ = 1, vd_ = 0, outd_ = 0;
};

// Each source alone moving in service, every tolerance 0: the board trimmed at the design point
// at 25 degrees C and read at each end of the range after the years, against the board worked
// out above. One part moving, its error is linear in the move: the worst case at each end of the
// range is the board with the part at either limit of its move.
TEST(InService, EachSourceAloneMovesAsTheIndependentBoardSays) {
    struct Case {
        const char* name;
        const char* part;
        SensorSupplyWiring wiring;
        double tempco, drift;  // per kelvin, per year, as shares
        double Moves::*moved;  // where the move lands on the independent board
    };
    const SensorSupplyWiring ratiometric = SensorSupplyWiring::Ratiometric;
    const SensorSupplyWiring separate = SensorSupplyWiring::Separate;
    const Case cases[] = {
        {"reference, ratiometric", "reference", ratiometric, 20e-6, 0, &Moves::reference},
        {"reference, separate", "reference", separate, 20e-6, 0, &Moves::reference},
        {"reference's drift", "reference", ratiometric, 0, 50e-6, &Moves::reference},
        {"supply, ratiometric", "sensor-supply", ratiometric, 10e-6, 0, &Moves::supply},
        {"supply, separate", "sensor-supply", separate, 100e-6, 100e-6, &Moves::supply},
        {"stage-1 feedback", "stage1-feedback", ratiometric, 50e-6, 0, &Moves::feedback},
        {"R3", "R3", ratiometric, 50e-6, 0, &Moves::r3},
        {"sensor span", "sensor-span", separate, 100e-6, 0, &Moves::span},
    };
    const ServiceConditions at{.loCelsius = -20, .hiCelsius = 55, .years = 3};
    for (const Edition edition : kEditions) {
        const DesignRecord record = Designed(edition, InitialEntryTexts(), kE96);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", edition " +
                         std::to_string(EditionNumber(edition)));
            std::vector<ToleratedPart> parts = ServiceParts(record, edition);
            for (ToleratedPart& part : parts) {
                const bool it = part.name == c.part;
                part.tolerance = 0;
                part.tempco = it ? c.tempco : 0;
                part.driftPerYear = it ? c.drift : 0;
            }
            const DrawnBoardTrimmer boards(record.state, ModelOf(edition),
                                           testing::TrimmerOf(record, edition, kE96, parts).R3(),
                                           parts, c.wiring);
            const IndependentBoard board(record.state, edition, boards.R3().Ohms());
            const double wiper = board.TrimmedWiper();
            const ServiceWorstCase worst = FindServiceWorstCase(boards, nullptr, at);
            ASSERT_EQ(worst.ends.size(), 2U);
            for (const ServiceEnd& end : worst.ends) {
                ASSERT_TRUE(end.lo && end.hi);
                const double limit = c.tempco * std::fabs(end.celsius - 25) + c.drift * at.years;
                Moves down, up;
                down.ratiometric = up.ratiometric = c.wiring == ratiometric;
                down.*c.moved = -limit;
                up.*c.moved = limit;
                const auto [loDown, hiDown] = board.Errors(down, wiper);
                const auto [loUp, hiUp] = board.Errors(up, wiper);
                EXPECT_NEAR(end.lo->min.millivolts, std::min(loDown, loUp), 1e-6) << end.celsius;
                EXPECT_NEAR(end.lo->max.millivolts, std::max(loDown, loUp), 1e-6) << end.celsius;
                EXPECT_NEAR(end.hi->min.millivolts, std::min(hiDown, hiUp), 1e-6) << end.celsius;
                EXPECT_NEAR(end.hi->max.millivolts, std::max(hiDown, hiUp), 1e-6) << end.celsius;
                // It moves something: a check that could not fail otherwise.
                EXPECT_GT(std::max(std::fabs(loUp - loDown), std::fabs(hiUp - hiDown)), 1e-3);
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
        for (ToleratedPart& part : parts) {
            const std::string& n = part.name;
            if (n != "sensor-span" && n != "chain" && n != "stage1-feedback") part.tolerance = 0;
            if (n != "chain" && n != "reference" && n != "sensor-offset" && n != "stage2-leg-b") {
                part.tempco = 0;
            }
            if (n == "reference") part.tolerance = 0.001;
            part.driftPerYear = n == "sensor-offset" ? 0.0005 : 0.0;
        }
        const DrawnBoardTrimmer boards = Trimmer(record, edition, parts);
        const ServiceConditions at{.loCelsius = -25, .hiCelsius = 60, .years = 2};
        const ServiceWorstCase worst = FindServiceWorstCase(boards, nullptr, at);
        for (const ServiceEnd& end : worst.ends) {
            const testing::BruteForceExtremes x =
                testing::ServiceExtremesOfEveryCorner(boards, parts, end.celsius, at.years);
            EXPECT_NEAR(end.lo->min.millivolts, x.loMin, 1e-9) << end.celsius;
            EXPECT_NEAR(end.lo->max.millivolts, x.loMax, 1e-9) << end.celsius;
            EXPECT_NEAR(end.hi->min.millivolts, x.hiMin, 1e-9) << end.celsius;
            EXPECT_NEAR(end.hi->max.millivolts, x.hiMax, 1e-9) << end.celsius;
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
// improves the yield in service more than taking away any other.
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
    for (std::size_t i = 1; i < budget.rows.size(); ++i) {
        EXPECT_GT(largest, yieldWithout(budget.rows[i].source))
            << budget.rows[0].source << " against " << budget.rows[i].source;
    }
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
