// The Monte Carlo of a calibrated board against the printed steps followed here apart from the
// program: a plain loop over boards drawn with a generator of its own, each trimmed by bisection
// on the board run forwards, read at the second pressure, looked up in the printed table, fitted
// with the row's R3 and trimmed again. The two must agree within their sampling errors: the
// yields by the binomial's, each percentile by the order statistics' distribution-free bounds.
#include "designer/calibration/calibration_procedure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "core/board.h"
#include "core/edition_models.h"
#include "designer/board/board_model.h"
#include "designer/calibration/calibration_text.h"
#include "designer/calibration/remaining_bands.h"
#include "designer/record/design_request.h"
#include "designer/text/number_text.h"
#include "designer/tolerance/bench.h"
#include "designer/tolerance/monte_carlo.h"
#include "tests/core/test_support.h"
#include "tests/designer/designer_test_support.h"

namespace velmarq::designer {

// The cases' enums by name, so that ctest -N reads (found by argument-dependent lookup).
static void PrintTo(Distribution distribution, std::ostream* os) {
    *os << DistributionName(distribution);
}
static void PrintTo(Procedure procedure, std::ostream* os) { *os << ProcedureName(procedure); }

namespace {

using testing::Designed;

constexpr double kHectopascalsPerInchOfMercury = 33.8639;

// The sensor written out afresh: 5 x (0.009 kPa - 0.095) V at the site's kPa, the reading times
// the pressure ratio times 3.3863; its output above the 0.2 V of 15 kPa scaled by 1 + span, and
// the offset added.
double SensorAt(const DesignState& d, double readingInHg, double span, double offset) {
    const double nominal = 5 * (0.009 * (readingInHg * d.PressureRatio * 3.3863) - 0.095);
    return 0.2 + (nominal - 0.2) * (1 + span) + offset;
}

double LineAt(const DesignState& d, double readingInHg) {
    return d.LoVolts + (d.HiVolts - d.LoVolts) * (readingInHg - d.SiteInputs[1]) /
                           (d.SiteInputs[2] - d.SiteInputs[1]);
}

double Joined(const R3Combination& r3, const std::vector<double>& parts) {
    double sum = 0;
    double conductance = 0;
    for (const double p : parts) {
        sum += p;
        conductance += 1 / p;
    }
    switch (r3.connection) {
        case Connection::Single:
        case Connection::Series:
            return sum;
        case Connection::Parallel:
            return 1 / conductance;
        case Connection::SeriesParallel:
            return parts[0] + parts[1] * parts[2] / (parts[1] + parts[2]);
        case Connection::ParallelSeries:
            return (parts[0] + parts[1]) * parts[2] / (parts[0] + parts[1] + parts[2]);
    }
    return 0;
}

// The wiper within 0.3 of `near` at which `miss` is zero, by bisection; nothing without a change
// of sign there.
std::optional<double> Bisect(const std::function<double(double)>& miss, double near) {
    double low = std::max(0.0, near - 0.3);
    double high = std::min(1.0, near + 0.3);
    if (std::signbit(miss(low)) == std::signbit(miss(high))) return std::nullopt;
    for (int i = 0; i < 60; ++i) {
        const double middle = (low + high) / 2;
        (std::signbit(miss(middle)) == std::signbit(miss(low)) ? low : high) = middle;
    }
    return (low + high) / 2;
}

// What the printed steps leave of one board: whether a wiper trims it, whether it read outside
// every row, the row it read in (-1 without a table) and the errors left at both ends.
struct StepsLeft {
    bool calibrated = false;
    bool outside = false;
    int row = -1;
    double read = 0;  // the error read at the second pressure, in mV
    double lo = 0, hi = 0;
    double keptLo = 0, keptHi = 0;  // the errors after the first trim, had the R3 been kept
};

// The printed steps on one board: each part off by its tolerance times `partUnit()` (asked for
// every part in order); the test pressure applied off by the bench's error, the output set on the
// line as the meter (off by its error) reads it, the wiper left off by up to half a step; with
// select on test, the second pressure read the same way, the row found in the printed table and
// its R3 fitted, each part within its tolerance, and the trim made again, or the R3 kept. Every
// bench and replacement draw is `benchUnit()`, asked for in the order the steps take them.
StepsLeft FollowSteps(const DesignRecord& r, Edition edition, const Bench& bench,
                      double replacementTolerance, const std::function<double()>& partUnit,
                      const std::function<double()>& benchUnit) {
    const CircuitModel& model = ModelOf(edition);
    const DesignState& d = r.state;
    const Calibration& c = *r.calibration;
    const std::vector<ToleratedPart>& parts = r.tolerance->parts;
    PartValues values = model.DescribeBoard(d).Nominal();
    const R3Parts& fittedParts = c.fitted.r3.partsOhms;
    std::vector<double> r3Parts(fittedParts.begin(), fittedParts.end());
    double span = 0;
    double offset = 0;
    for (const ToleratedPart& part : parts) {
        const double deviation = part.tolerance * partUnit();
        switch (part.kind) {
            case ToleranceKind::BoardPart:
                values[part.role] *= 1 + deviation;
                break;
            case ToleranceKind::R3Part:
                r3Parts[part.r3Index] *= 1 + deviation;
                break;
            case ToleranceKind::SensorSpan:
                span = deviation;
                break;
            case ToleranceKind::SensorOffset:
                offset = deviation;
                break;
        }
    }
    double r3 = Joined(c.fitted.r3, r3Parts);
    const BoardModel board(d, model, values);
    const double ohmsPerWiper = values[PartRole::Chain] * 1000;
    const auto trim = [&](double r3Ohms) -> std::optional<double> {
        const double applied = c.test.readingInHg + benchUnit() * bench.pressureErrorHectopascals /
                                                        kHectopascalsPerInchOfMercury;
        const double set =
            LineAt(d, c.test.readingInHg) - benchUnit() * bench.meterErrorMillivolts / 1000;
        const double vin = SensorAt(d, applied, span, offset);
        const std::optional<double> wiper =
            Bisect([&](double w) { return board.OutputVolts(vin, w, r3Ohms) - set; }, d.NextWiper);
        if (!wiper) return std::nullopt;
        return *wiper + benchUnit() * bench.trimStepOhms / 2 / ohmsPerWiper;
    };
    StepsLeft left;
    std::optional<double> wiper = trim(r3);
    if (!wiper) return left;
    const auto errorAt = [&](double inHg, double wanted, double w, double r3Ohms) {
        return (board.OutputVolts(SensorAt(d, inHg, span, offset), w, r3Ohms) - wanted) * 1000;
    };
    left.keptLo = errorAt(d.SiteInputs[1], d.LoVolts, *wiper, r3);
    left.keptHi = errorAt(d.SiteInputs[2], d.HiVolts, *wiper, r3);
    if (c.selectOnTest) {
        const SelectOnTest& table = *c.selectOnTest;
        const double applied = table.secondReadingInHg + benchUnit() *
                                                             bench.pressureErrorHectopascals /
                                                             kHectopascalsPerInchOfMercury;
        const double read =
            (board.OutputVolts(SensorAt(d, applied, span, offset), *wiper, r3) +
             benchUnit() * bench.meterErrorMillivolts / 1000 - LineAt(d, table.secondReadingInHg)) *
            1000;
        left.read = read;
        for (std::size_t i = 0; i < table.rows.size(); ++i) {
            if (read >= table.rows[i].measuredFromMillivolts &&
                read <= table.rows[i].measuredToMillivolts) {
                left.row = static_cast<int>(i);
            }
        }
        if (left.row < 0) {
            left.outside = true;
            return left;
        }
        const SelectOnTestRow& row = table.rows[static_cast<std::size_t>(left.row)];
        if (row.r3.Ohms() != c.fitted.r3.Ohms()) {
            std::vector<double> replacement(row.r3.partsOhms.begin(), row.r3.partsOhms.end());
            for (double& p : replacement) p *= 1 + replacementTolerance * benchUnit();
            r3 = Joined(row.r3, replacement);
            wiper = trim(r3);
            if (!wiper) return left;
        }
    }
    left.calibrated = true;
    left.lo = errorAt(d.SiteInputs[1], d.LoVolts, *wiper, r3);
    left.hi = errorAt(d.SiteInputs[2], d.HiVolts, *wiper, r3);
    return left;
}

struct Simulated {
    std::uint64_t boards = 0, within = 0, outside = 0;
    std::vector<double> lo, hi;   // of the boards calibrated, sorted
    std::vector<StepsLeft> each;  // every board, in the order drawn
};

// The printed steps, board by board, on parts drawn within the tolerances the analysis lists
// and a bench drawn within its bounds, by a generator of the test's own.
Simulated Simulate(const DesignRecord& r, Edition edition, Distribution distribution,
                   std::uint64_t boards, double limitMillivolts, const Bench& bench,
                   double replacementTolerance, std::uint64_t seed = 20270102) {
    std::mt19937_64 generator(seed);
    std::uniform_real_distribution<double> flat(-1, 1);
    std::normal_distribution<double> bell(0, 1.0 / 3);
    const std::function<double()> unit = [&] {
        return distribution == Distribution::Uniform ? flat(generator) : bell(generator);
    };
    Simulated s;
    s.boards = boards;
    for (std::uint64_t b = 0; b < boards; ++b) {
        const StepsLeft left = FollowSteps(r, edition, bench, replacementTolerance, unit, unit);
        s.each.push_back(left);
        if (left.outside) ++s.outside;
        if (!left.calibrated) continue;
        if (std::fabs(left.lo) <= limitMillivolts && std::fabs(left.hi) <= limitMillivolts) {
            ++s.within;
        }
        s.lo.push_back(left.lo);
        s.hi.push_back(left.hi);
    }
    std::sort(s.lo.begin(), s.lo.end());
    std::sort(s.hi.begin(), s.hi.end());
    return s;
}

// The quantile p of sorted `x`, clamped to its ends.
double Quantile(const std::vector<double>& x, double p) {
    const double h = std::clamp(p, 0.0, 1.0) * static_cast<double>(x.size() - 1);
    return x[static_cast<std::size_t>(std::floor(h))];
}

constexpr double kSigmas = 4.5;

// The program's percentile p of n boards lies within the simulation's quantiles at p widened by
// kSigmas of the spread of an order statistic's rank, of both samples.
void ExpectPercentileWithin(double program, const std::vector<double>& simulated, double p,
                            double n, const std::string& what) {
    const double width = kSigmas * std::sqrt(2 * p * (1 - p) / n) + 1 / n;
    EXPECT_GE(program, Quantile(simulated, p - width)) << what << " at " << p;
    EXPECT_LE(program, Quantile(simulated, p + width)) << what << " at " << p;
}

using Case = std::tuple<Edition, Distribution, Procedure>;
class CalibratedMonteCarlo : public ::testing::TestWithParam<Case> {};

TEST_P(CalibratedMonteCarlo, AgreesWithThePrintedStepsFollowedBoardByBoard) {
    const auto& [edition, distribution, procedure] = GetParam();
    constexpr std::uint64_t kBoards = 20000;
    EntryTexts entries = InitialEntryTexts();
    entries.Elevation = "350";
    DesignRequest request;
    request.standard.series = Series::E96;
    request.standard.r3Parts = 2;
    request.calibration.testPressure =
        TypedReading{1013 / kHectopascalsPerInchOfMercury, 1013, "hPa", true};
    request.calibration.selectOnTest = procedure == Procedure::SelectOnTest;
    request.calibration.bench = kCarefulBench;
    request.tolerance.monteCarlo =
        MonteCarloAsked{kBoards, 7, distribution, ErrorLimit{0.5, ErrorUnit::Hectopascals}};
    request.tolerance.threads = 4;
    const DesignRecord r = Designed(edition, entries, request);
    ASSERT_TRUE(r.calibration && r.tolerance && r.tolerance->monteCarlo);
    ASSERT_EQ(r.tolerance->procedure, procedure);
    const ErrorStatistics& mc = *r.tolerance->monteCarlo;
    const double limit = *r.tolerance->limitMillivolts;
    const Simulated s = Simulate(r, edition, distribution, kBoards, limit, kCarefulBench,
                                 *r.calibration->fitted.partTolerance);
    const auto n = static_cast<double>(kBoards);
    const double programYield = static_cast<double>(*mc.withinLimit) / n;
    const double simulatedYield = static_cast<double>(s.within) / n;
    const double p = (programYield + simulatedYield) / 2;
    EXPECT_NEAR(programYield, simulatedYield, kSigmas * std::sqrt(2 * p * (1 - p) / n) + 1 / n);
    const double q = static_cast<double>(mc.outsideTable + s.outside) / (2 * n);
    EXPECT_NEAR(static_cast<double>(mc.outsideTable) / n, static_cast<double>(s.outside) / n,
                kSigmas * std::sqrt(2 * q * (1 - q) / n) + 1 / n);
    ASSERT_TRUE(mc.lo && mc.hi);
    for (std::size_t i = 0; i < kPercentiles.size(); ++i) {
        ExpectPercentileWithin(mc.lo->percentiles.at(i), s.lo, kPercentiles.at(i), n, "LoBaro");
        ExpectPercentileWithin(mc.hi->percentiles.at(i), s.hi, kPercentiles.at(i), n, "HiBaro");
    }
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    const auto& [edition, distribution, procedure] = info.param;
    std::string name = "Edition" + std::to_string(EditionNumber(edition)) + "_" +
                       std::string(DistributionName(distribution)) + "_" +
                       std::string(ProcedureName(procedure));
    for (char& c : name) {
        if (c == '-') c = '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(
    BothEditions, CalibratedMonteCarlo,
    ::testing::Combine(::testing::ValuesIn(kEditions),
                       ::testing::Values(Distribution::Uniform, Distribution::Normal),
                       ::testing::Values(Procedure::TestPressure, Procedure::SelectOnTest)),
    CaseName);

// ---- The bench alone: every part exact, one instrument off -----------------------------------

// Every part of the board held exact.
// Every part of the board that acts, R3 and the sensor, each held exact.
std::vector<ToleranceSetting> EveryPartExact() {
    std::vector<ToleranceSetting> exact = {{"R3", 0}, {"sensor-span", 0}, {"sensor-offset", 0}};
    for (const PartRole role : kPartRoles) {
        if (ActsOnOutput(role)) exact.push_back({std::string(PartName(role)), 0});
    }
    return exact;
}

DesignRequest BenchRequest(const Bench& bench, Distribution distribution, std::uint64_t boards,
                           double limitMillivolts) {
    DesignRequest request;
    request.standard.series = Series::E96;
    request.standard.r3Parts = 2;  // an R3 that leaves next to nothing at either end
    request.calibration.testPressure =
        TypedReading{1013 / kHectopascalsPerInchOfMercury, 1013, "hPa", true};
    request.calibration.bench = bench;
    request.tolerance.settings = EveryPartExact();
    request.tolerance.monteCarlo = MonteCarloAsked{
        boards, 11, distribution, ErrorLimit{limitMillivolts, ErrorUnit::Millivolts}};
    request.tolerance.threads = 4;
    return request;
}

TEST(CalibratedBench, IdealWithEveryPartExactLeavesTheCalibrationsOwnErrorsToTheBit) {
    for (const Edition edition : kEditions) {
        for (const bool selectOnTest : {false, true}) {
            DesignRequest request = BenchRequest(Bench{}, Distribution::Normal, 500, 1);
            request.calibration.selectOnTest = selectOnTest;
            const DesignRecord r = Designed(edition, InitialEntryTexts(), request);
            ASSERT_TRUE(r.calibration && r.tolerance && r.tolerance->monteCarlo);
            const ErrorStatistics& mc = *r.tolerance->monteCarlo;
            ASSERT_TRUE(mc.lo && mc.hi);
            EXPECT_EQ(mc.untrimmable + mc.outsideTable, 0U);
            for (const double figure : {mc.lo->min, mc.lo->max, mc.lo->percentiles[1]}) {
                EXPECT_EQ(figure, r.calibration->test.lo.millivolts);
            }
            for (const double figure : {mc.hi->min, mc.hi->max, mc.hi->percentiles[1]}) {
                EXPECT_EQ(figure, r.calibration->test.hi.millivolts);
            }
        }
    }
}

// What one unit draw of an instrument does to the nominal board trimmed at the test pressure, in
// mV at each end: the wiper's move it causes, to first order, times the output's slope in the
// wiper there; every derivative a central difference of the board run forwards.
struct Linear {
    double lo = 0, hi = 0;
};

enum class Instrument { Meter, TrimStep, Pressure };

const char* InstrumentName(Instrument instrument) {
    switch (instrument) {
        case Instrument::Meter:
            return "meter";
        case Instrument::TrimStep:
            return "trim_step";
        case Instrument::Pressure:
            return "pressure";
    }
    return "?";
}
void PrintTo(Instrument instrument, std::ostream* os) { *os << InstrumentName(instrument); }

Linear PerUnitDraw(const DesignRecord& r, Edition edition, Instrument instrument, double bound) {
    const DesignState& d = r.state;
    const BoardModel board(d, ModelOf(edition));
    const double r3 = r.calibration->fitted.r3.Ohms();
    const double test = r.calibration->test.readingInHg;
    const double wiper = *r.calibration->test.wiper;
    constexpr double h = 1e-6;
    const auto slope = [&](double inHg) {
        const double vin = SensorAt(d, inHg, 0, 0);
        return (board.OutputVolts(vin, wiper + h, r3) - board.OutputVolts(vin, wiper - h, r3)) /
               (2 * h);
    };
    double wiperPerUnit = 0;
    switch (instrument) {
        case Instrument::Meter:  // the output set lower by the meter's error
            wiperPerUnit = -(bound / 1000) / slope(test);
            break;
        case Instrument::TrimStep:
            wiperPerUnit = (bound / 2) / (board.R4WiperOhms(1) - board.R4WiperOhms(0));
            break;
        case Instrument::Pressure: {
            const double dp = 1e-4;
            const double perInHg = (board.OutputVolts(SensorAt(d, test + dp, 0, 0), wiper, r3) -
                                    board.OutputVolts(SensorAt(d, test - dp, 0, 0), wiper, r3)) /
                                   (2 * dp);
            wiperPerUnit = -(perInHg * bound / kHectopascalsPerInchOfMercury) / slope(test);
            break;
        }
    }
    return {1000 * slope(d.SiteInputs[1]) * wiperPerUnit,
            1000 * slope(d.SiteInputs[2]) * wiperPerUnit};
}

// The share of unit draws u for which both ends, e + c u, lie within the limit: u uniform in
// [-1, 1], or normal with 1 at 3 sigma.
double ClosedFormYield(double loError, double hiError, const Linear& c, double limit,
                       Distribution distribution) {
    double low = -1e9;
    double high = 1e9;
    for (const auto& [e, k] : {std::pair{loError, c.lo}, std::pair{hiError, c.hi}}) {
        const double a = (-limit - e) / k;
        const double b = (limit - e) / k;
        low = std::max(low, std::min(a, b));
        high = std::min(high, std::max(a, b));
    }
    if (high <= low) return 0;
    if (distribution == Distribution::Uniform) {
        return std::max(0.0, std::min(high, 1.0) - std::max(low, -1.0)) / 2;
    }
    const auto phi = [](double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); };
    return phi(3 * high) - phi(3 * low);
}

using BenchCase = std::tuple<Edition, Distribution, Instrument>;
class BenchAlone : public ::testing::TestWithParam<BenchCase> {};

TEST_P(BenchAlone, MovesTheYieldAsItsFirstOrderClosedFormSays) {
    const auto& [edition, distribution, instrument] = GetParam();
    Bench bench;
    double bound = 0;
    switch (instrument) {
        case Instrument::Meter:
            bound = bench.meterErrorMillivolts = 5;
            break;
        case Instrument::TrimStep:
            bound = bench.trimStepOhms = 4;
            break;
        case Instrument::Pressure:
            bound = bench.pressureErrorHectopascals = 1;
            break;
    }
    // The limit first found from the nominal board, so that about half the boards pass.
    const DesignRecord nominal =
        Designed(edition, InitialEntryTexts(), BenchRequest(Bench{}, distribution, 1, 1));
    ASSERT_TRUE(nominal.calibration && nominal.calibration->test.wiper);
    const Linear c = PerUnitDraw(nominal, edition, instrument, bound);
    const double loError = nominal.calibration->test.lo.millivolts;
    const double hiError = nominal.calibration->test.hi.millivolts;
    const double spread = std::max(std::fabs(c.lo), std::fabs(c.hi));
    ASSERT_GT(spread, 0.05) << "the instrument moves the error";
    const double limit = std::max(std::fabs(loError), std::fabs(hiError)) +
                         (distribution == Distribution::Uniform ? 0.5 : 0.2) * spread;
    constexpr std::uint64_t kBoards = 40000;
    const DesignRecord r =
        Designed(edition, InitialEntryTexts(), BenchRequest(bench, distribution, kBoards, limit));
    ASSERT_TRUE(r.tolerance && r.tolerance->monteCarlo && r.tolerance->monteCarlo->withinLimit);
    const double expected = ClosedFormYield(loError, hiError, c, limit, distribution);
    const auto n = static_cast<double>(kBoards);
    const double yield = static_cast<double>(*r.tolerance->monteCarlo->withinLimit) / n;
    EXPECT_GT(expected, 0.2);
    EXPECT_LT(expected, 0.8);
    EXPECT_NEAR(yield, expected, kSigmas * std::sqrt(expected * (1 - expected) / n) + 1e-3);
}

std::string BenchCaseName(const ::testing::TestParamInfo<BenchCase>& info) {
    const auto& [edition, distribution, instrument] = info.param;
    return "Edition" + std::to_string(EditionNumber(edition)) + "_" +
           std::string(DistributionName(distribution)) + "_" + InstrumentName(instrument);
}

INSTANTIATE_TEST_SUITE_P(
    EachInstrument, BenchAlone,
    ::testing::Combine(::testing::ValuesIn(kEditions),
                       ::testing::Values(Distribution::Uniform, Distribution::Normal),
                       ::testing::Values(Instrument::Meter, Instrument::TrimStep,
                                         Instrument::Pressure)),
    BenchCaseName);

// ---- What the bench reads off the sheet ------------------------------------------------------

// The README's example at 350 ft: the pressures at the port worked out here from the pressure
// ratio (1013 hPa there is 1000.2 hPa absolute), the line's slope from the span, the station
// readings' volts on the line, each row's Keep and the boards that reached it.
TEST(CalibrationAtTheBench, GivesThePortsPressuresTheSlopeTheStationVoltsAndEachRowsBoards) {
    for (const Edition edition : kEditions) {
        EntryTexts entries = InitialEntryTexts();
        entries.Elevation = "350";
        DesignRequest request;
        request.standard.series = Series::E96;
        request.standard.r3Parts = 2;
        request.calibration.testPressure =
            TypedReading{1013 / kHectopascalsPerInchOfMercury, 1013, "hPa", true};
        request.calibration.selectOnTest = true;
        request.tolerance.monteCarlo = MonteCarloAsked{4000, 3, Distribution::Uniform,
                                                       ErrorLimit{0.5, ErrorUnit::Hectopascals}};
        const DesignRecord r = Designed(edition, entries, request);
        ASSERT_TRUE(r.calibration && r.calibration->selectOnTest && r.tolerance);
        const Calibration& c = *r.calibration;
        const DesignState& d = r.state;
        EXPECT_NEAR(c.testAbsoluteHectopascals, 1013 * d.PressureRatio, 0.05);
        EXPECT_NEAR(c.testAbsoluteHectopascals, 1000.2, 0.05);
        EXPECT_NEAR(c.selectOnTest->secondAbsoluteHectopascals,
                    28 * kHectopascalsPerInchOfMercury * d.PressureRatio, 0.05);
        EXPECT_NEAR(c.lineMillivoltsPerHectopascal, 7000 / (3 * kHectopascalsPerInchOfMercury),
                    1e-9);
        ASSERT_EQ(c.stationReadings.size(), 5U);
        for (const StationReading& station : c.stationReadings) {
            EXPECT_NEAR(station.setOutputVolts, LineAt(d, station.readingInHg), 1e-12);
            EXPECT_NEAR(
                std::fabs(station.readingInHg - c.test.readingInHg) * kHectopascalsPerInchOfMercury,
                std::round(std::fabs(station.readingInHg - c.test.readingInHg) *
                           kHectopascalsPerInchOfMercury),
                1e-9)
                << "in whole hPa either side";
        }
        ASSERT_TRUE(c.passLimitMillivolts.has_value());
        EXPECT_NEAR(*c.passLimitMillivolts, 0.5 * c.lineMillivoltsPerHectopascal, 1e-9);
        const std::vector<SelectOnTestRow>& rows = c.selectOnTest->rows;
        const ErrorStatistics& mc = *r.tolerance->monteCarlo;
        ASSERT_EQ(mc.rowBoards.size(), rows.size());
        std::uint64_t reached = mc.outsideTable;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].keep, rows[i].r3.Ohms() == c.fitted.r3.Ohms());
            if (rows[i].measuredFromMillivolts <= 0 && 0 <= rows[i].measuredToMillivolts) {
                EXPECT_TRUE(rows[i].keep) << "a board that reads right keeps its R3";
            }
            reached += mc.rowBoards[i];
        }
        EXPECT_EQ(reached, mc.boards);
        const std::string text = CalibrationText(c);
        for (const std::string& shown :
             {std::string("1000.2"), std::string("hPa absolute at the sensor's port"),
              std::string("mV for each hPa of reading"), std::string("1009.00 hPa: "),
              std::string("pass the board when each"), std::string("(+-0.5 hPa)")}) {
            EXPECT_NE(text.find(shown), std::string::npos) << shown << "\n" << text;
        }
    }
}

// Every in-tolerance board finds its row: the table spans the reading of the board at every
// corner of the tolerances, the worst case of the procedure (each corner calibrated reads inside),
// for R3s of one part of the series and of two joined, and its row about 0 keeps the R3 fitted.
TEST(SelectOnTestTable, SpansTheReadingOfABoardAtEveryCornerOfItsTolerances) {
    for (const Edition edition : kEditions) {
        for (const int parts : {0, 2}) {
            EntryTexts entries = InitialEntryTexts();
            entries.Elevation = "350";
            DesignRequest request;
            request.standard.series = Series::E96;
            request.standard.r3Parts = parts;
            request.calibration.testPressure =
                TypedReading{1013 / kHectopascalsPerInchOfMercury, 1013, "hPa", true};
            request.calibration.selectOnTest = true;
            request.tolerance.worstCase = true;
            const DesignRecord r = Designed(edition, entries, request);
            ASSERT_TRUE(r.tolerance && r.tolerance->worstCase && r.calibration);
            const WorstCase& worst = *r.tolerance->worstCase;
            EXPECT_EQ(worst.outsideTableCorners, 0U)
                << "edition " << EditionNumber(edition) << ", up to " << parts << " parts";
            EXPECT_EQ(worst.untrimmableCorners, 0U);
            EXPECT_GE(r.calibration->selectOnTest->spanCovered, kSelectOnTestSpanError);
        }
    }
}

// ---- Each row's band of errors left ----------------------------------------------------------

// P(X >= x) for X binomial(n, p), summed plainly in logarithms.
double BinomialAtLeast(std::uint64_t n, double p, std::uint64_t x) {
    double below = 0;
    const auto nd = static_cast<double>(n);
    for (std::uint64_t i = 0; i < x && i <= n; ++i) {
        const auto id = static_cast<double>(i);
        below += std::exp(std::lgamma(nd + 1) - std::lgamma(id + 1) - std::lgamma(nd - id + 1) +
                          id * std::log(p) + (nd - id) * std::log1p(-p));
    }
    return std::max(0.0, 1 - below);
}

constexpr double kOutsideBand = 0.0027;  // 0.135 % either side
// A row's fresh boards outside its band count against it only when so many would be this
// unlikely from a share of kOutsideBand.
constexpr double kFewerThanLikely = 1e-4;

using BandCase = std::tuple<Edition, Distribution, int>;
class RemainingBand : public ::testing::TestWithParam<BandCase> {};

// The README's worked example at 350 ft calibrated at 1013 hPa with select on test, R3 of one
// E96 part (`parts` 0) or the best of up to `parts`, a Monte Carlo of `boards` asked for.
DesignRecord WorkedExample(Edition edition, Distribution distribution, int parts,
                           std::uint64_t boards, std::uint64_t seed, unsigned threads = 4) {
    EntryTexts entries = InitialEntryTexts();
    entries.Elevation = "350";
    DesignRequest request;
    request.standard.series = Series::E96;
    request.standard.r3Parts = parts;
    request.calibration.testPressure =
        TypedReading{1013 / kHectopascalsPerInchOfMercury, 1013, "hPa", true};
    request.calibration.selectOnTest = true;
    request.calibration.bench = kCarefulBench;
    if (boards > 0) {
        request.tolerance.monteCarlo =
            MonteCarloAsked{boards, seed, distribution, ErrorLimit{0.5, ErrorUnit::Hectopascals}};
    }
    request.tolerance.threads = threads;
    return Designed(edition, entries, request);
}

// The worked example's table (R3 of one E96 part, or the best of two or three joined), its bands
// drawn from the program's boards; then boards drawn afresh by the test's own generator, taken
// through the printed steps by the test's own loop: of each row's boards, no more are outside
// its band than 0.27 % allows within sampling error. Rows of every kind: estimated from many
// boards, and given as their worst case where few boards find them.
TEST_P(RemainingBand, HoldsForTheBoardsThatFindEachRow) {
    const auto& [edition, distribution, parts] = GetParam();
    const DesignRecord r = WorkedExample(edition, distribution, parts, 100000, 5);
    ASSERT_TRUE(r.calibration && r.calibration->selectOnTest && r.tolerance);
    const Calibration& c = *r.calibration;
    const std::vector<SelectOnTestRow>& rows = c.selectOnTest->rows;
    EXPECT_EQ(c.selectOnTest->bandBoards, 100000U);
    // The bands' boards are the Monte Carlo's own: each row found by as many.
    ASSERT_TRUE(r.tolerance->monteCarlo.has_value());
    ASSERT_EQ(r.tolerance->monteCarlo->rowBoards.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].remainingBoards, r.tolerance->monteCarlo->rowBoards[i]) << "row " << i;
    }
    const Simulated s =
        Simulate(r, edition, distribution, 40000, 1, kCarefulBench, *c.fitted.partTolerance, 77);
    std::vector<std::uint64_t> reached(rows.size(), 0);
    std::vector<std::uint64_t> outside(rows.size(), 0);
    std::vector<std::uint64_t> keptNearer(rows.size(), 0);
    int estimated = 0;
    int worst = 0;
    for (const StepsLeft& left : s.each) {
        if (left.row < 0) continue;
        const auto i = static_cast<std::size_t>(left.row);
        ++reached[i];
        const SelectOnTestRow& row = rows[i];
        if (!left.calibrated || std::min(left.lo, left.hi) < row.remainingLowMillivolts ||
            std::max(left.lo, left.hi) > row.remainingHighMillivolts) {
            ++outside[i];
        }
        const double mended = std::max(std::fabs(left.lo), std::fabs(left.hi));
        if (std::max(std::fabs(left.keptLo), std::fabs(left.keptHi)) < mended) ++keptNearer[i];
    }
    std::uint64_t allReached = 0;
    std::uint64_t allOutside = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const SelectOnTestRow& row = rows[i];
        SCOPED_TRACE("row " + std::to_string(i) + " " + Signed(row.measuredFromMillivolts, 1) +
                     " to " + Signed(row.measuredToMillivolts, 1) + " mV, band " +
                     Signed(row.remainingLowMillivolts, 1) + " to " +
                     Signed(row.remainingHighMillivolts, 1) + ", " +
                     std::string(RemainingBasisName(row.remainingBasis)));
        EXPECT_NE(row.remainingBasis, RemainingBasis::SpanOnly);
        EXPECT_TRUE(std::isfinite(row.remainingLowMillivolts) &&
                    std::isfinite(row.remainingHighMillivolts));
        EXPECT_LT(row.remainingLowMillivolts, row.remainingHighMillivolts);
        // A row that changes R3 does so for most of its boards' good: left nearer the line by
        // the new part than kept as they are, at the worse end, within sampling error.
        if (!row.keep && reached[i] >= 1000) {
            const auto n = static_cast<double>(reached[i]);
            EXPECT_LE(static_cast<double>(keptNearer[i]) / n, 0.5 + kSigmas * 0.5 / std::sqrt(n))
                << keptNearer[i] << " of " << reached[i] << " fresh boards nearer kept";
        }
        (row.remainingBasis == RemainingBasis::Boards ? estimated : worst) += 1;
        if (row.measuredFromMillivolts <= 0 && 0 <= row.measuredToMillivolts) {
            EXPECT_TRUE(row.keep) << "a board that reads right keeps its R3";
            EXPECT_EQ(row.r3.Ohms(), c.fitted.r3.Ohms());
        }
        EXPECT_GE(BinomialAtLeast(reached[i], kOutsideBand, outside[i]), kFewerThanLikely)
            << outside[i] << " of " << reached[i] << " fresh boards outside";
        allReached += reached[i];
        allOutside += outside[i];
    }
    EXPECT_GT(estimated, 2) << "rows estimated from their boards";
    EXPECT_GT(worst, 0) << "rows too few boards find";
    EXPECT_GT(allReached, 39000U);
    EXPECT_GE(BinomialAtLeast(allReached, kOutsideBand, allOutside), kFewerThanLikely)
        << allOutside << " of " << allReached << " fresh boards outside their row's band";
}

// A board at every corner of the tolerances, calibrated by the test's own loop on an ideal bench
// with the new R3 at its values: it reads inside the table, and its row's band holds what is
// left of it.
TEST_P(RemainingBand, HoldsEveryCornerOfTheTolerances) {
    const auto& [edition, distribution, parts] = GetParam();
    const DesignRecord r = WorkedExample(edition, distribution, parts, 2000, 9);
    ASSERT_TRUE(r.calibration && r.calibration->selectOnTest && r.tolerance);
    const std::vector<SelectOnTestRow>& rows = r.calibration->selectOnTest->rows;
    const std::size_t count = r.tolerance->parts.size();
    ASSERT_LE(count, 16U);
    const std::function<double()> ideal = [] { return 0.0; };
    for (std::size_t mask = 0; mask < (std::size_t{1} << count); ++mask) {
        std::size_t next = 0;
        const std::function<double()> corner = [&] {
            return ((mask >> next++) & 1U) != 0 ? 1.0 : -1.0;
        };
        const StepsLeft left = FollowSteps(r, edition, Bench{}, 0, corner, ideal);
        ASSERT_FALSE(left.outside) << "corner " << mask << " reads outside the table";
        ASSERT_TRUE(left.calibrated) << "corner " << mask;
        const SelectOnTestRow& row = rows.at(static_cast<std::size_t>(left.row));
        EXPECT_GE(std::min(left.lo, left.hi), row.remainingLowMillivolts - 1e-6) << mask;
        EXPECT_LE(std::max(left.lo, left.hi), row.remainingHighMillivolts + 1e-6) << mask;
    }
}

// The rows too few boards find give their worst case, which must hold for any board read in
// them: boards drawn afresh (every part within its tolerance but the sensor's span, the bench
// within its bounds, the new R3's parts within theirs) with the span then set, by bisection on the
// test's own loop, so that the board reads a point drawn along the row.
TEST_P(RemainingBand, WorstCaseHoldsAnyBoardReadInTheRow) {
    // Named apart, for the lambdas below to capture.
    const Edition edition = std::get<0>(GetParam());
    const Distribution distribution = std::get<1>(GetParam());
    const int parts = std::get<2>(GetParam());
    const DesignRecord r = WorkedExample(edition, distribution, parts, 20000, 5);
    ASSERT_TRUE(r.calibration && r.calibration->selectOnTest && r.tolerance);
    const std::vector<SelectOnTestRow>& rows = r.calibration->selectOnTest->rows;
    const std::vector<ToleratedPart>& tolerated = r.tolerance->parts;
    std::size_t spanIndex = tolerated.size();
    for (std::size_t i = 0; i < tolerated.size(); ++i) {
        if (tolerated[i].kind == ToleranceKind::SensorSpan) spanIndex = i;
    }
    ASSERT_LT(spanIndex, tolerated.size());
    const double spanTolerance = tolerated[spanIndex].tolerance;
    std::mt19937_64 generator(424242);
    std::uniform_real_distribution<double> flat(-1, 1);
    int checked = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const SelectOnTestRow& row = rows[i];
        if (row.remainingBasis != RemainingBasis::WorstCase) continue;
        for (int trial = 0; trial < 20; ++trial) {
            std::vector<double> partUnits(tolerated.size());
            for (double& u : partUnits) u = flat(generator);
            std::vector<double> benchUnits(kProcedureDraws);
            for (double& u : benchUnits) u = flat(generator);
            const double target =
                row.measuredFromMillivolts +
                (flat(generator) + 1) / 2 * (row.measuredToMillivolts - row.measuredFromMillivolts);
            const auto follow = [&](double span) {
                std::size_t part = 0;
                std::size_t draw = 0;
                const std::function<double()> partUnit = [&] {
                    const std::size_t k = part++;
                    return k == spanIndex ? span / spanTolerance : partUnits[k];
                };
                const std::function<double()> benchUnit = [&] { return benchUnits.at(draw++); };
                return FollowSteps(r, edition, kCarefulBench, *r.calibration->fitted.partTolerance,
                                   partUnit, benchUnit);
            };
            // The reading rises or falls with the span; bisect on its sign about the target.
            double low = -0.3;
            double high = 0.3;
            const bool rising = follow(high).read > follow(low).read;
            for (int k = 0; k < 50; ++k) {
                const double middle = (low + high) / 2;
                ((follow(middle).read < target) == rising ? low : high) = middle;
            }
            const StepsLeft left = follow((low + high) / 2);
            if (left.row != static_cast<int>(i)) continue;  // untrimmable there, or at an edge
            ++checked;
            ASSERT_TRUE(left.calibrated);
            EXPECT_GE(std::min(left.lo, left.hi), row.remainingLowMillivolts)
                << "row " << i << " read " << left.read;
            EXPECT_LE(std::max(left.lo, left.hi), row.remainingHighMillivolts)
                << "row " << i << " read " << left.read;
        }
    }
    EXPECT_GT(checked, 100);
}

std::string BandCaseName(const ::testing::TestParamInfo<BandCase>& info) {
    const auto& [edition, distribution, parts] = info.param;
    return "Edition" + std::to_string(EditionNumber(edition)) + "_" +
           std::string(DistributionName(distribution)) + "_" +
           (parts == 0 ? std::string("OnePartOfTheSeries")
                       : "UpTo" + std::to_string(parts) + "Parts");
}

INSTANTIATE_TEST_SUITE_P(WorkedExample, RemainingBand,
                         ::testing::Combine(::testing::ValuesIn(kEditions),
                                            ::testing::Values(Distribution::Uniform,
                                                              Distribution::Normal),
                                            ::testing::Values(0, 2, 3)),
                         BandCaseName);

// The bands are of the boards' numbers alone: the same, bit for bit, on one thread and on four.
TEST(RemainingBandThreads, GiveTheSameBandsOnAnyNumberOfThreads) {
    std::vector<std::vector<double>> bands;
    for (const unsigned threads : {1U, 4U}) {
        const DesignRecord r = WorkedExample(Edition::E20, Distribution::Uniform, 2, 0, 0, threads);
        ASSERT_TRUE(r.calibration && r.calibration->selectOnTest);
        EXPECT_EQ(r.calibration->selectOnTest->bandBoards, kBandBoards) << "no --boards";
        std::vector<double> figures;
        for (const SelectOnTestRow& row : r.calibration->selectOnTest->rows) {
            figures.insert(figures.end(), {row.remainingLowMillivolts, row.remainingHighMillivolts,
                                           static_cast<double>(row.remainingBoards)});
        }
        bands.push_back(figures);
    }
    EXPECT_EQ(bands[0], bands[1]);
}

// The rank that bounds 0.135 % of a row's boards with 97.5 % confidence, against the binomial
// summed here: the rank itself holds, the next does not; none below the fewest boards.
TEST(RemainingBandRank, IsTheLargestThatHoldsAndNoneForTooFewBoards) {
    const std::uint64_t fewest = FewestBandBoards();
    EXPECT_EQ(fewest, 2731U);  // (1 - 0.00135)^n <= 0.025 first at n = 2731
    EXPECT_FALSE(BandRank(0).has_value());
    EXPECT_FALSE(BandRank(fewest - 1).has_value());
    for (const std::uint64_t n : {fewest, fewest + 1, std::uint64_t{10000}, std::uint64_t{100000},
                                  std::uint64_t{1000000}}) {
        const std::optional<std::uint64_t> k = BandRank(n);
        ASSERT_TRUE(k.has_value()) << n;
        EXPECT_GE(BinomialAtLeast(n, kBandTail, *k), kBandTailConfidence - 1e-9) << n;
        EXPECT_LT(BinomialAtLeast(n, kBandTail, *k + 1), kBandTailConfidence) << n;
    }
}

}  // namespace
}  // namespace velmarq::designer
