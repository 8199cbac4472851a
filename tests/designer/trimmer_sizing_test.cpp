// The potentiometer chain sized as parts: every board the tolerances allow, each corner and each
// drawn board, trimmed within the chosen chain with travel to spare, checked on the board run
// forwards (the wiper found here by the sign of the design point's miss, not by the trim the
// sizing uses); and a chain one trimmer step smaller trims them with no such margin however its
// fixed parts are chosen.
#include "designer/tolerance/trimmer_sizing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "core/edition_models.h"
#include "designer/board/board_model.h"
#include "designer/parts/r3_search.h"
#include "designer/parts/standard_values.h"
#include "designer/record/design_request.h"
#include "designer/tolerance/monte_carlo.h"
#include "designer/tolerance/tolerance_report.h"
#include "tests/core/test_support.h"
#include "tests/designer/designer_test_support.h"

namespace velmarq::designer {
namespace {

using velmarq::testing::Entries;

TEST(ReachOf, IsTheNarrowestReachOverEveryCornerOfTheChainsParts) {
    const ChainTolerances tolerances{.trimmer = 0.10, .fixed = 0.01};
    for (const auto& [r4, r9, r8] :
         {std::array{2000.0, 4700.0, 2700.0}, std::array{500.0, 6200.0, 2700.0},
          std::array{10000.0, 1000.0, 1000.0}}) {
        double lowest = 0, highest = 1;
        for (int corner = 0; corner < 8; ++corner) {
            const double a = r4 * (corner & 1 ? 1.1 : 0.9);
            const double b = r9 * (corner & 2 ? 1.01 : 0.99);
            const double c = r8 * (corner & 4 ? 1.01 : 0.99);
            lowest = std::max(lowest, c / (a + b + c));
            highest = std::min(highest, (c + a) / (a + b + c));
        }
        const ChainReach reach = ReachOf(r4, r9, r8, tolerances);
        EXPECT_NEAR(reach.lowest, lowest, 1e-15) << r4;
        EXPECT_NEAR(reach.highest, highest, 1e-15) << r4;
    }
}

// Every board of a design the tolerances allow: the nominal one, every corner, the drawn ones.
struct Boards {
    DesignRecord record;
    std::optional<TolerancedBoard> board;
    std::vector<std::vector<double>> deviations;
};

Boards BoardsOf(Edition edition, const EntryTexts& entries, std::uint64_t drawn) {
    Boards boards;
    const DesignRequest request{.standard = {Series::E96, {}}};
    boards.record = testing::Designed(edition, entries, request);
    boards.board = TolerancedBoardOf(boards.record.state, ModelOf(edition), request.standard,
                                     boards.record.standard, {}, SensorSupplyWiring::Ratiometric);
    const std::vector<ToleratedPart>& parts = boards.board->parts;
    boards.deviations.emplace_back(parts.size(), 0.0);
    // The corners of the parts varied; those held exact (the reference, the sensor's supply and
    // the amplifiers' offsets by default) stay at their values.
    std::vector<std::size_t> varied;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (parts[i].tolerance != 0) varied.push_back(i);
    }
    for (std::size_t mask = 0; mask < std::size_t{1} << varied.size(); ++mask) {
        std::vector<double> corner(parts.size(), 0.0);
        for (std::size_t j = 0; j < varied.size(); ++j) {
            const ToleratedPart& part = parts[varied[j]];
            corner[varied[j]] = (mask >> j & 1U) != 0 ? part.tolerance : -part.tolerance;
        }
        boards.deviations.push_back(corner);
    }
    for (std::uint64_t b = 0; b < drawn; ++b) {
        std::vector<double> board(parts.size());
        DrawDeviations(parts, Distribution::Uniform, 5, b, board);
        boards.deviations.push_back(board);
    }
    return boards;
}

// The wiper fractions that trim each board at the design point, found here on the board run
// forwards: the miss of the design point changes sign there, bisected from the ends of the chain.
std::vector<double> WipersNeeded(const Boards& boards, Edition edition) {
    const DrawnBoardTrimmer trimmer(boards.record.state, ModelOf(edition), boards.board->fitted.r3,
                                    boards.board->parts, boards.board->wiring);
    const DesignPoint point = ModelOf(edition).DescribeBoard(boards.record.state).designPoint;
    std::vector<double> wipers;
    for (const std::vector<double>& deviations : boards.deviations) {
        const DrawnBoard drawn = trimmer.Draw(deviations);
        const double vin = drawn.SensorVolts(point.sensorVolts);
        const BoardModel model(boards.record.state, ModelOf(edition), drawn.parts, vin);
        const auto miss = [&](double x) {
            return model.OutputVolts(vin, x, drawn.r3Ohms) - point.outputVolts;
        };
        // The root nearest the design's own wiper, as a technician turns to it from there.
        double a = 0.05, b = 0.95;
        EXPECT_LT(miss(a) * miss(b), 0) << "a board the whole chain does not trim";
        for (int i = 0; i < 200; ++i) {
            const double m = a + (b - a) / 2;
            (miss(a) < 0) == (miss(m) < 0) ? a = m : b = m;
        }
        wipers.push_back(a + (b - a) / 2);
    }
    return wipers;
}

// Whether every wiper lies within the chain's reach, the parts at their worst, with `margin` of
// R4's travel to spare at each end.
bool TrimsEvery(const std::vector<double>& wipers, double r4, double r9, double r8, double margin) {
    const ChainReach reach = ReachOf(r4, r9, r8, {.trimmer = 0.10, .fixed = 0.01});
    const double travel = r4 / (r4 + r9 + r8);
    return std::ranges::all_of(wipers, [&](double x) {
        return x >= reach.lowest + margin * travel && x <= reach.highest - margin * travel;
    });
}

struct SizingCase {
    std::string name;
    Edition edition;
    const char* elevation;
};

void PrintTo(const SizingCase& c, std::ostream* os) { *os << c.name; }

class TrimmerOf : public ::testing::TestWithParam<SizingCase> {};

TEST_P(TrimmerOf, TrimsEveryCornerAndDrawnBoardWithTheMarginAndOneStepSmallerCannot) {
    const SizingCase& c = GetParam();
    const Boards boards = BoardsOf(c.edition, Entries(c.elevation), 3000);
    const DrawnBoardTrimmer trimmer(boards.record.state, ModelOf(c.edition),
                                    boards.board->fitted.r3, boards.board->parts,
                                    boards.board->wiring);
    MonteCarloRequest drawn;
    drawn.boards = 3000;
    drawn.seed = 5;
    const std::optional<Trimmer> sized = SizeTrimmerFor(trimmer, drawn);
    ASSERT_TRUE(sized);
    const Trimmer& t = *sized;
    const double total =
        ModelOf(c.edition).DescribeBoard(boards.record.state).Nominal()[PartRole::Chain] * 1000;
    EXPECT_NEAR(t.r4Ohms + t.r9Ohms + t.r8Ohms, total, 1e-9 * total) << "the model's total kept";
    EXPECT_TRUE(SeriesOf(t.r8Ohms).has_value() && SeriesOf(t.r9Ohms).has_value());
    EXPECT_EQ(t.needs.boards, boards.deviations.size());
    EXPECT_GE(std::min(t.marginLowPercent, t.marginHighPercent), kLeastTravelMarginPercent);

    const std::vector<double> wipers = WipersNeeded(boards, c.edition);
    EXPECT_TRUE(TrimsEvery(wipers, t.r4Ohms, t.r9Ohms, t.r8Ohms, kLeastTravelMarginPercent / 100));
    // The margins stated are those of the boards found here.
    const auto [lowest, highest] = std::ranges::minmax(wipers);
    const auto [low, high] =
        TravelMargins(t.r4Ohms, t.r9Ohms, t.r8Ohms, {.trimmer = 0.10, .fixed = 0.01},
                      {.lowest = lowest, .highest = highest});
    EXPECT_NEAR(t.marginLowPercent, low, 1e-6);
    EXPECT_NEAR(t.marginHighPercent, high, 1e-6);

    // One trimmer step smaller: no split of the rest into E24 or E96 parts trims every board
    // with the margin.
    const std::vector<double> trimmers = StandardTrimmerValues(total);
    const auto at = std::ranges::find(trimmers, t.r4Ohms);
    ASSERT_NE(at, trimmers.begin()) << "no smaller trimmer to try";
    const double smaller = *(at - 1);
    std::set<long long> fixedValues;
    for (const Series series : {Series::E24, Series::E96}) {
        for (const double ohms : SeriesPartValues(series))
            fixedValues.insert(std::llround(ohms * 1000));
    }
    int splits = 0;
    for (const long long r8 : fixedValues) {
        const long long r9 = std::llround(total * 1000) - std::llround(smaller * 1000) - r8;
        if (r9 <= 0 || fixedValues.count(r9) == 0) continue;
        ++splits;
        EXPECT_FALSE(TrimsEvery(wipers, smaller, static_cast<double>(r9) / 1000,
                                static_cast<double>(r8) / 1000, kLeastTravelMarginPercent / 100))
            << smaller << " with R8 " << static_cast<double>(r8) / 1000;
    }
    EXPECT_GT(splits, 0);
}

INSTANTIATE_TEST_SUITE_P(Designs, TrimmerOf,
                         ::testing::Values(SizingCase{"Edition20AtSeaLevel", Edition::E20, "0"},
                                           SizingCase{"Edition20At5000ft", Edition::E20, "5000"},
                                           SizingCase{"Edition30AtSeaLevel", Edition::E30, "0"},
                                           SizingCase{"Edition30At1500m", Edition::E30, "1500 m"}),
                         [](const ::testing::TestParamInfo<SizingCase>& param) {
                             return param.param.name;
                         });

// The drawn boards' wipers read from the Monte Carlo's own run, where the boards are trimmed once:
// the same extremes and counts, bit for bit, as a plain loop that trims every board again, on any
// number of threads, past the first stage of the statistics, and with boards the chain cannot trim.
struct ReadWipersCase {
    std::string name;
    Edition edition;
    const char* elevation;
    std::vector<ToleranceSetting> settings;
    std::uint64_t boards;
    Distribution distribution;
    unsigned threads;
    bool someBeyondTheChain = false;
};

void PrintTo(const ReadWipersCase& c, std::ostream* os) { *os << c.name; }

class WipersOfTheMonteCarlo : public ::testing::TestWithParam<ReadWipersCase> {};

TEST_P(WipersOfTheMonteCarlo, AreThoseOfEveryBoardTrimmedAgain) {
    const ReadWipersCase& c = GetParam();
    const DesignRequest request{.standard = {Series::E96, {}}};
    const DesignRecord record = testing::Designed(c.edition, Entries(c.elevation), request);
    const std::optional<TolerancedBoard> board =
        TolerancedBoardOf(record.state, ModelOf(c.edition), request.standard, record.standard,
                          c.settings, SensorSupplyWiring::Ratiometric);
    ASSERT_TRUE(board);
    const DrawnBoardTrimmer trimmer(record.state, ModelOf(c.edition), board->fitted.r3,
                                    board->parts, board->wiring);
    MonteCarloRequest run;
    run.boards = c.boards;
    run.seed = 11;
    run.distribution = c.distribution;
    run.threads = c.threads;
    const ErrorStatistics statistics = RunMonteCarlo(trimmer, run);

    // The plain loop: every board drawn and trimmed once more, in board order.
    double lowest = std::numeric_limits<double>::infinity();
    double highest = -lowest;
    std::uint64_t without = 0;
    std::vector<double> deviations(board->parts.size());
    for (std::uint64_t b = 0; b < c.boards; ++b) {
        DrawDeviations(board->parts, c.distribution, run.seed, b, deviations);
        const DrawnBoardTrim trim = trimmer.Trim(deviations);
        if (!trim.trimmable) {
            ++without;
            continue;
        }
        lowest = std::min(lowest, trim.wiper);
        highest = std::max(highest, trim.wiper);
    }
    EXPECT_EQ(without > 0, c.someBeyondTheChain);
    EXPECT_EQ(statistics.withoutWiper, without);
    EXPECT_EQ(statistics.lowestWiper, lowest);
    EXPECT_EQ(statistics.highestWiper, highest);

    const WiperNeeds read = FindWiperNeeds(trimmer, statistics);
    const WiperNeeds trimmedAgain = FindWiperNeeds(trimmer, run);
    EXPECT_EQ(read.lowest, trimmedAgain.lowest);
    EXPECT_EQ(read.highest, trimmedAgain.highest);
    EXPECT_EQ(read.boards, trimmedAgain.boards);
    EXPECT_EQ(read.untrimmable, trimmedAgain.untrimmable);
    EXPECT_EQ(read.corners, trimmedAgain.corners);
    EXPECT_EQ(read.boards, c.boards + 1 + read.corners);

    const std::optional<Trimmer> sized = SizeTrimmerFor(trimmer, statistics);
    const std::optional<Trimmer> sizedAgain = SizeTrimmerFor(trimmer, run);
    ASSERT_EQ(sized.has_value(), sizedAgain.has_value());
    if (sized) {
        EXPECT_EQ(sized->r4Ohms, sizedAgain->r4Ohms);
        EXPECT_EQ(sized->r9Ohms, sizedAgain->r9Ohms);
        EXPECT_EQ(sized->r8Ohms, sizedAgain->r8Ohms);
        EXPECT_EQ(sized->marginLowPercent, sizedAgain->marginLowPercent);
        EXPECT_EQ(sized->marginHighPercent, sizedAgain->marginHighPercent);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Designs, WipersOfTheMonteCarlo,
    ::testing::Values(
        ReadWipersCase{
            "Edition20UniformOneThread", Edition::E20, "0", {}, 5000, Distribution::Uniform, 1},
        ReadWipersCase{"Edition20NormalPastTheFirstStageOnFiveThreads",
                       Edition::E20,
                       "350",
                       {},
                       70000,
                       Distribution::Normal,
                       5},
        ReadWipersCase{"Edition30UniformOnThreeThreads",
                       Edition::E30,
                       "1500 m",
                       {},
                       9000,
                       Distribution::Uniform,
                       3},
        ReadWipersCase{"Edition20SomeBoardsBeyondTheChain",
                       Edition::E20,
                       "0",
                       {{"sensor-span", 90}},
                       6000,
                       Distribution::Uniform,
                       4,
                       true},
        ReadWipersCase{"Edition30OneBoard", Edition::E30, "0", {}, 1, Distribution::Normal, 2}),
    [](const ::testing::TestParamInfo<ReadWipersCase>& param) { return param.param.name; });

// A design's chain, whichever way its Monte Carlo treats the boards: read from that run only when
// it trims them as the sizing does (at the design point, on either supply of the sensor), else
// sized from boards trimmed for it; either way the chain of the sizing's own run.
struct RecordChainCase {
    std::string name;
    bool testPressure;
    SensorSupplyWiring wiring;
};

void PrintTo(const RecordChainCase& c, std::ostream* os) { *os << c.name; }

class ChainOfARecord : public ::testing::TestWithParam<RecordChainCase> {};

TEST_P(ChainOfARecord, IsTheChainOfTheBoardsTrimmedAtTheDesignPoint) {
    const RecordChainCase& c = GetParam();
    DesignRequest request{.standard = {Series::E96, {}}};
    // The sensor's span and the reference varied alone: a board trimmed at a test pressure, or
    // with its sensor on a supply of its own, needs another wiper than at the design point, and
    // with two parts drawn normal a few boards lie beyond the corners.
    request.tolerance.settings = {{"sensor-span", 8}, {"reference", 2}};
    for (const char* exact :
         {"stage1-feedback", "stage1-base", "chain", "stage2-leg-a", "stage2-leg-b", "R3",
          "sensor-offset", "sensor-supply", "stage1-amp-offset", "stage2-amp-offset"}) {
        request.tolerance.settings.push_back({exact, 0});
    }
    request.tolerance.monteCarlo.emplace();
    request.tolerance.monteCarlo->boards = 4000;
    request.tolerance.monteCarlo->seed = 3;
    // Normal draws: beyond the tolerances now and then, so that the corners do not bound them.
    request.tolerance.monteCarlo->distribution = Distribution::Normal;
    request.tolerance.threads = 2;
    request.tolerance.sensorSupply = c.wiring;
    if (c.testPressure) {
        request.calibration.testPressure =
            TypedReading{1013 / 33.8639, 1013, "hPa", true};  // 1013 hPa in inHg
    }
    request.sizeTrimmer = true;
    const DesignRecord record = testing::Designed(Edition::E20, Entries("350"), request);
    ASSERT_TRUE(record.trimmer);
    const std::optional<TolerancedBoard> board =
        TolerancedBoardOf(record.state, ModelOf(Edition::E20), request.standard, record.standard,
                          request.tolerance.settings, c.wiring);
    ASSERT_TRUE(board);
    const DrawnBoardTrimmer trimmer(record.state, ModelOf(Edition::E20), board->fitted.r3,
                                    board->parts, c.wiring);
    MonteCarloRequest run;
    run.boards = 4000;
    run.seed = 3;
    run.distribution = Distribution::Normal;
    const WiperNeeds needs = FindWiperNeeds(trimmer, run);
    EXPECT_EQ(record.trimmer->needs.lowest, needs.lowest);
    EXPECT_EQ(record.trimmer->needs.highest, needs.highest);
    EXPECT_EQ(record.trimmer->needs.boards, needs.boards);
    // The drawn boards, not the corners, set the extremes here.
    MonteCarloRequest none;
    const WiperNeeds corners = FindWiperNeeds(trimmer, none);
    EXPECT_TRUE(corners.lowest > needs.lowest || corners.highest < needs.highest);
}

INSTANTIATE_TEST_SUITE_P(
    Trims, ChainOfARecord,
    ::testing::Values(RecordChainCase{"AtTheDesignPoint", false, SensorSupplyWiring::Ratiometric},
                      RecordChainCase{"AtATestPressure", true, SensorSupplyWiring::Ratiometric},
                      RecordChainCase{"SensorOnASeparateSupply", false,
                                      SensorSupplyWiring::Separate}),
    [](const ::testing::TestParamInfo<RecordChainCase>& param) { return param.param.name; });

TEST(SizeTrimmer, SaysNothingWhenABoardIsBeyondTheWholeChain) {
    const WiperNeeds needs{.lowest = 0.3, .highest = 0.4, .boards = 10, .untrimmable = 1};
    EXPECT_FALSE(SizeTrimmer(10000, {}, needs, 100000, 70));
    // and a spread no trimmer below the total leaves room for
    const WiperNeeds wide{.lowest = 0.01, .highest = 0.99, .boards = 10};
    EXPECT_FALSE(SizeTrimmer(10000, {}, wide, 100000, 70));
}

TEST(SizeTrimmer, GivesTheResolutionOfATurnAndOfAPercentOfTheTravel) {
    const WiperNeeds needs{.lowest = 0.37, .highest = 0.40, .boards = 10};
    const std::optional<Trimmer> t = SizeTrimmer(10000, {}, needs, 116000, 70);
    ASSERT_TRUE(t);
    const double travel = t->r4Ohms / 10000;
    EXPECT_DOUBLE_EQ(t->millivoltsPerTurn, 116000 * travel / 25);
    EXPECT_DOUBLE_EQ(t->millivoltsPerPercent, 116000 * travel / 100);
    EXPECT_DOUBLE_EQ(t->hectopascalsPerTurn, t->millivoltsPerTurn / 70);
}

}  // namespace
}  // namespace velmarq::designer
