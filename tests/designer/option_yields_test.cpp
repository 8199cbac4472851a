// The R3 options ranked by their Monte Carlo yield when a limit is asked for: each option's
// yield counted again here by a plain loop over the drawn boards, the order checked against it.

#include "designer/record/option_yields.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/edition_models.h"
#include "designer/parts/r3_ranking.h"
#include "designer/text/number_text.h"
#include "designer/tolerance/board_passes.h"
#include "designer/tolerance/monte_carlo.h"
#include "tests/core/test_support.h"
#include "tests/designer/designer_test_support.h"

namespace velmarq::designer {
namespace {

using velmarq::testing::Entries;

constexpr std::uint64_t kBoards = 3000;
constexpr std::uint64_t kSeed = 11;

DesignRequest YieldRequest(Series series, int parts, const char* limit, unsigned threads = 1) {
    DesignRequest request;
    request.standard.series = series;
    request.standard.r3Parts = parts;
    request.tolerance.monteCarlo =
        MonteCarloAsked{kBoards, kSeed, Distribution::Uniform, ParseErrorLimit(limit)};
    request.tolerance.threads = threads;
    return request;
}

// Whether each board of the design is within `limitMillivolts` at both ends with `r3` fitted,
// each drawn and trimmed at the design point one by one, as a technician would count them.
std::vector<bool> PassedBoards(const DesignRecord& record, Edition edition, const R3Combination& r3,
                               double tolerance, double limitMillivolts) {
    const CircuitModel& model = ModelOf(edition);
    const std::vector<ToleratedPart> parts = ToleratedParts(
        model.DescribeBoard(record.state), r3, tolerance, SensorSupplyWiring::Ratiometric, {});
    const DrawnBoardTrimmer boards(record.state, model, r3, parts, SensorSupplyWiring::Ratiometric);
    std::vector<double> deviations(parts.size());
    std::vector<bool> passed;
    for (std::uint64_t b = 0; b < kBoards; ++b) {
        DrawDeviations(parts, Distribution::Uniform, kSeed, b, deviations);
        const DrawnBoardTrim trim = boards.Trim(deviations);
        passed.push_back(trim.trimmable && std::fabs(trim.loMillivolts) <= limitMillivolts &&
                         std::fabs(trim.hiMillivolts) <= limitMillivolts);
    }
    return passed;
}

// The two-sided exact McNemar p-value of `b` boards against `c`, summed term by term here: twice
// the chance of at most min(b, c) heads in b + c tosses of a fair coin, each term from the
// logarithms of its factorials, at most 1.
double ExactPairedPValue(std::uint64_t b, std::uint64_t c) {
    const std::uint64_t n = b + c;
    const std::uint64_t k = std::min(b, c);
    long double tail = 0;
    const auto lnFactorial = [](std::uint64_t m) {
        return std::lgamma(static_cast<long double>(m) + 1);
    };
    for (std::uint64_t i = 0; i <= k && n > 0; ++i) {
        tail += std::exp(lnFactorial(n) - lnFactorial(i) - lnFactorial(n - i) -
                         static_cast<long double>(n) * std::log(2.0L));
    }
    return n == 0 ? 1.0 : static_cast<double>(std::min(1.0L, 2 * tail));
}

struct YieldCase {
    std::string name;
    Edition edition;
    EntryTexts typed;
    Series series;
    int parts;
    const char* limit;
};

void PrintTo(const YieldCase& c, std::ostream* os) { *os << c.name; }

class OptionsByYield : public ::testing::TestWithParam<YieldCase> {};

// Every option's yield is the count of a plain loop over the same boards, the options stand in
// the order of those counts (equal counts by the tolerance error), the best of them is the R3
// fitted and its yield the design's own; and no option joins a part its partner's tolerance
// swamps.
TEST_P(OptionsByYield, StandInTheOrderOfTheirYieldsCountedBoardByBoard) {
    const YieldCase& c = GetParam();
    const DesignRecord record =
        testing::Designed(c.edition, c.typed, YieldRequest(c.series, c.parts, c.limit));
    ASSERT_FALSE(record.Faulted());
    const std::vector<R3Option>& options = record.standard.search.options;
    ASSERT_EQ(options.size(), kR3OptionCount);
    EXPECT_TRUE(record.standard.rankedByYield);
    const double tolerance = SeriesTolerance(c.series);
    const double limit = ParseErrorLimit(c.limit).Millivolts(ErrorScale(record.state));
    std::vector<std::uint64_t> counted;
    std::vector<std::vector<bool>> passed;
    for (const R3Option& option : options) {
        passed.push_back(PassedBoards(record, c.edition, option.r3, tolerance, limit));
        counted.push_back(static_cast<std::uint64_t>(std::ranges::count(passed.back(), true)));
        ASSERT_TRUE(option.yieldPercent);
        EXPECT_EQ(*option.yieldPercent, PercentOf(counted.back(), kBoards));
        EXPECT_FALSE(HasSubTolerancePart(option.r3, tolerance));
    }
    for (std::size_t k = 1; k < options.size(); ++k) {
        EXPECT_GE(counted[k - 1], counted[k]) << "option " << k + 1;
        if (counted[k - 1] == counted[k]) {
            EXPECT_LE(std::round(*options[k - 1].toleranceErrorMillivolts / kRankingTieMillivolts),
                      std::round(*options[k].toleranceErrorMillivolts / kRankingTieMillivolts))
                << "option " << k + 1;
        }
    }
    // Each option after the first against it, board by board: the boards that pass with one
    // alone, and the exact test of that split.
    EXPECT_FALSE(options.front().pairedWithFirst);
    for (std::size_t k = 1; k < options.size(); ++k) {
        std::uint64_t onlyFirst = 0, onlyThis = 0;
        for (std::uint64_t b = 0; b < kBoards; ++b) {
            onlyFirst += passed[0][b] && !passed[k][b] ? 1 : 0;
            onlyThis += passed[k][b] && !passed[0][b] ? 1 : 0;
        }
        ASSERT_TRUE(options[k].pairedWithFirst) << "option " << k + 1;
        const PairedYield& paired = *options[k].pairedWithFirst;
        EXPECT_EQ(paired.onlyFirst, onlyFirst) << "option " << k + 1;
        EXPECT_EQ(paired.onlyOther, onlyThis) << "option " << k + 1;
        const double p = ExactPairedPValue(onlyFirst, onlyThis);
        EXPECT_NEAR(paired.pValue, p, 1e-9 * p) << "option " << k + 1;
        EXPECT_EQ(paired.Indistinguishable(), p >= 0.05) << "option " << k + 1;
    }
    // Not all alike, or the order says nothing.
    EXPECT_NE(counted.front(), counted.back());
    ASSERT_TRUE(record.tolerance && record.tolerance->monteCarlo);
    EXPECT_EQ(record.tolerance->fitted.r3.partsOhms, options.front().r3.partsOhms);
    EXPECT_EQ(record.tolerance->monteCarlo->withinLimit, counted.front());
    // The same options as the ranking on parts at their tolerance offers, in an order of its own.
    DesignRequest unranked = YieldRequest(c.series, c.parts, c.limit);
    unranked.optionsByYield = false;
    const DesignRecord plain = testing::Designed(c.edition, c.typed, unranked);
    std::vector<double> ranked, offered;
    for (const R3Option& option : options) ranked.push_back(option.r3.Ohms());
    for (const R3Option& option : plain.standard.search.options)
        offered.push_back(option.r3.Ohms());
    std::ranges::sort(ranked);
    std::ranges::sort(offered);
    EXPECT_EQ(ranked, offered);
}

INSTANTIATE_TEST_SUITE_P(Designs, OptionsByYield,
                         ::testing::Values(YieldCase{"edition20_350ft_E96_two_parts", Edition::E20,
                                                     Entries("350"), Series::E96, 2, "0.5hPa"},
                                           YieldCase{"edition30_0ft_E96_two_parts", Edition::E30,
                                                     Entries("0"), Series::E96, 2, "0.5hPa"},
                                           YieldCase{"edition20_1000ft_E24_two_parts", Edition::E20,
                                                     Entries("1000"), Series::E24, 2, "1hPa"}),
                         [](const ::testing::TestParamInfo<YieldCase>& param) {
                             return param.param.name;
                         });

// Calibrated on test with the select-on-test table, each option's boards go through the same
// procedure as the design's: the first option's yield is the design's own, on any thread count.
TEST(OptionYields, AreCalibratedAsTheDesignIsAndTheSameOnAnyThreadCount) {
    std::vector<std::vector<double>> yields;
    for (const unsigned threads : {1U, 4U}) {
        DesignRequest request = YieldRequest(Series::E96, 2, "0.5hPa", threads);
        request.calibration.testPressure =
            TypedReading{1013 / kHectopascalPerInchOfMercury, 1013, "hPa", true};
        request.calibration.selectOnTest = true;
        const DesignRecord record = testing::Designed(Edition::E20, Entries("350"), request);
        ASSERT_FALSE(record.Faulted());
        const std::vector<R3Option>& options = record.standard.search.options;
        ASSERT_FALSE(options.empty());
        ASSERT_TRUE(record.tolerance && record.tolerance->monteCarlo);
        const ErrorStatistics& mc = *record.tolerance->monteCarlo;
        ASSERT_TRUE(mc.withinLimit && options.front().yieldPercent);
        EXPECT_EQ(*options.front().yieldPercent, PercentOf(*mc.withinLimit, mc.boards));
        std::vector<double> these;
        for (std::size_t k = 0; k < options.size(); ++k) {
            ASSERT_TRUE(options[k].yieldPercent);
            if (k > 0) {
                EXPECT_GE(*options[k - 1].yieldPercent, *options[k].yieldPercent);
            }
            these.push_back(*options[k].yieldPercent);
            these.push_back(options[k].r3.Ohms());
            if (k > 0) {
                ASSERT_TRUE(options[k].pairedWithFirst);
                these.push_back(static_cast<double>(options[k].pairedWithFirst->onlyFirst));
                these.push_back(static_cast<double>(options[k].pairedWithFirst->onlyOther));
            }
        }
        yields.push_back(these);
    }
    EXPECT_EQ(yields[0], yields[1]);
}

void ExpectSameEnd(const std::optional<EndStatistics>& a, const std::optional<EndStatistics>& b) {
    ASSERT_EQ(a.has_value(), b.has_value());
    if (!a) return;
    EXPECT_EQ(a->mean, b->mean);
    EXPECT_EQ(a->stdDev, b->stdDev);
    EXPECT_EQ(a->min, b->min);
    EXPECT_EQ(a->max, b->max);
    EXPECT_EQ(a->percentiles, b->percentiles);
}

// The design's own Monte Carlo is the first option's, taken over instead of run again: every
// figure, bit for bit, what a design with that R3 given as --r3 runs for itself, trimmed at the
// design point or calibrated with the select-on-test table.
TEST(OptionYields, LeaveTheDesignTheMonteCarloItWouldRunItself) {
    for (const bool calibrated : {false, true}) {
        SCOPED_TRACE(calibrated ? "calibrated on test" : "trimmed at the design point");
        DesignRequest request = YieldRequest(Series::E96, 2, "0.5hPa", 3);
        if (calibrated) {
            request.calibration.testPressure =
                TypedReading{1013 / kHectopascalPerInchOfMercury, 1013, "hPa", true};
            request.calibration.selectOnTest = true;
        }
        const DesignRecord ranked = testing::Designed(Edition::E20, Entries("350"), request);
        ASSERT_FALSE(ranked.Faulted());
        ASSERT_TRUE(ranked.standard.rankedByYield);
        DesignRequest given = request;
        given.optionsByYield = false;
        given.standard.givenR3 = ranked.standard.search.options.front().r3;
        const DesignRecord alone = testing::Designed(Edition::E20, Entries("350"), given);
        ASSERT_TRUE(ranked.tolerance && ranked.tolerance->monteCarlo);
        ASSERT_TRUE(alone.tolerance && alone.tolerance->monteCarlo);
        const ErrorStatistics& a = *ranked.tolerance->monteCarlo;
        const ErrorStatistics& b = *alone.tolerance->monteCarlo;
        EXPECT_EQ(a.boards, b.boards);
        EXPECT_EQ(a.untrimmable, b.untrimmable);
        EXPECT_EQ(a.outsideTable, b.outsideTable);
        EXPECT_EQ(a.rowBoards, b.rowBoards);
        if (calibrated) {
            EXPECT_FALSE(a.rowBoards.empty());
        }
        EXPECT_EQ(a.withinLimit, b.withinLimit);
        ExpectSameEnd(a.lo, b.lo);
        ExpectSameEnd(a.hi, b.hi);
        ASSERT_EQ(a.histogram.has_value(), b.histogram.has_value());
        ASSERT_TRUE(a.histogram);
        EXPECT_EQ(a.histogram->counts, b.histogram->counts);
        EXPECT_EQ(a.histogram->below, b.histogram->below);
        EXPECT_EQ(a.histogram->above, b.histogram->above);
        EXPECT_EQ(a.runs, b.runs);
        EXPECT_EQ(a.lowestWiper, b.lowestWiper);
        EXPECT_EQ(a.highestWiper, b.highestWiper);
        EXPECT_EQ(a.withoutWiper, b.withoutWiper);
        // The passes served the comparison and are not carried on.
        EXPECT_TRUE(a.passes.words.empty());
    }
}

// Without a limit there is no yield: the options stay ranked on parts at their tolerance.
TEST(OptionYields, NeedALimit) {
    DesignRequest request = YieldRequest(Series::E96, 2, "0.5hPa");
    request.tolerance.monteCarlo->limit.reset();
    const DesignRecord record = testing::Designed(Edition::E20, Entries("350"), request);
    EXPECT_FALSE(record.standard.rankedByYield);
    for (const R3Option& option : record.standard.search.options) {
        EXPECT_FALSE(option.yieldPercent);
    }
}

// The sort itself: higher yield first, equal yields by the tolerance error (to 0.01 mV), then by
// the nominal error; options without a yield last, in their order.
TEST(RankByYield, HigherFirstThenTheToleranceErrorThenTheNominalError) {
    const auto option = [](double ohms, std::optional<double> yield, double toleranceError,
                           double nominal) {
        R3Option o{SinglePart(ohms), {}, {}, {}, {}};
        o.trim.wiper = 0.5;
        o.trim.loErrorMillivolts = nominal;
        o.toleranceErrorMillivolts = toleranceError;
        o.yieldPercent = yield;
        return o;
    };
    std::vector<R3Option> options = {
        option(1, std::nullopt, 1, 0), option(2, 90, 1, 0),   option(3, 95, 2, 0),
        option(4, 95, 1.002, 0.5),     option(5, 95, 1, 0.2), option(6, std::nullopt, 0, 0),
        option(7, 95.001, 9, 9),
    };
    const std::vector<std::size_t> before = RankByYield(options);
    EXPECT_EQ(before, (std::vector<std::size_t>{6, 4, 3, 2, 1, 0, 5}));
    std::vector<double> order;
    order.reserve(options.size());
    for (const R3Option& o : options) order.push_back(o.r3.Ohms());
    EXPECT_EQ(order, (std::vector<double>{7, 5, 4, 3, 2, 1, 6}));
}

// The exact McNemar p-value against the binomial tail summed term by term, at the splits a user
// meets: none, an even split, one side empty, and each side of 0.05 at small and larger counts.
struct PValueCase {
    std::string name;
    std::uint64_t onlyFirst, onlyOther;
    bool indistinguishable;
};

void PrintTo(const PValueCase& c, std::ostream* os) { *os << c.name; }

class McNemarExact : public ::testing::TestWithParam<PValueCase> {};

TEST_P(McNemarExact, IsTwiceTheBinomialTailAtOneHalf) {
    const PValueCase& c = GetParam();
    const double p = ExactPairedPValue(c.onlyFirst, c.onlyOther);
    const PairedYield paired = PairedYieldOf(c.onlyFirst, c.onlyOther);
    EXPECT_NEAR(paired.pValue, p, 1e-10 * p);
    EXPECT_EQ(McNemarExactPValue(c.onlyOther, c.onlyFirst), paired.pValue);  // either way round
    EXPECT_EQ(paired.Indistinguishable(), c.indistinguishable);
    EXPECT_LE(paired.pValue, 1.0);
}

INSTANTIATE_TEST_SUITE_P(
    Splits, McNemarExact,
    ::testing::Values(PValueCase{"no_board_differs", 0, 0, true},
                      PValueCase{"three_each_way", 3, 3, true}, PValueCase{"one_alone", 1, 0, true},
                      PValueCase{"five_to_none_just_above", 5, 0, true},            // 0.0625
                      PValueCase{"six_to_none_just_below", 6, 0, false},            // 0.03125
                      PValueCase{"fourteen_to_six_above", 14, 6, true},             // 0.1153
                      PValueCase{"fifteen_to_five_below", 15, 5, false},            // 0.0414
                      PValueCase{"sixty_to_forty_above", 60, 40, true},             // 0.0569
                      PValueCase{"sixty_one_to_thirty_nine_below", 61, 39, false},  // 0.0352
                      PValueCase{"thousand_to_914_above", 1000, 914, true},         // 0.0520
                      PValueCase{"thousand_to_913_below", 1000, 913, false},        // 0.0492
                      PValueCase{"sixty_to_none", 60, 0, false},
                      // as many boards as a Monte Carlo draws at most: the tail underflows to 0
                      PValueCase{"a_hundred_million_to_none", 100'000'000, 0, false},
                      PValueCase{"two_million_near_even_above", 1'001'000, 999'000, true},
                      PValueCase{"two_million_near_even_below", 1'002'000, 998'000, false}),
    [](const ::testing::TestParamInfo<PValueCase>& param) { return param.param.name; });

// The boards two sets of passes differ in, against a plain count over the boards, for a number of
// boards that is not a whole number of words.
TEST(ComparePasses, CountsTheBoardsThatPassWithOneAlone) {
    constexpr std::uint64_t kCompared = 1000;
    BoardPasses first, other;
    first.words.assign((kCompared + 63) / 64, 0);
    other.words.assign((kCompared + 63) / 64, 0);
    std::uint64_t onlyFirst = 0, onlyOther = 0;
    for (std::uint64_t b = 0; b < kCompared; ++b) {
        const bool a = b % 3 == 0 || b % 7 == 1;
        const bool o = b % 5 == 0 || b % 7 == 1;
        if (a) first.words[b / 64] |= std::uint64_t{1} << (b % 64);
        if (o) other.words[b / 64] |= std::uint64_t{1} << (b % 64);
        EXPECT_EQ(first.Passed(b), a);
        onlyFirst += a && !o ? 1 : 0;
        onlyOther += o && !a ? 1 : 0;
    }
    const PairedYield paired = ComparePasses(first, other);
    EXPECT_EQ(paired.onlyFirst, onlyFirst);
    EXPECT_EQ(paired.onlyOther, onlyOther);
    EXPECT_EQ(paired.pValue, McNemarExactPValue(onlyFirst, onlyOther));
    BoardPasses shorter;
    shorter.words.assign(1, 0);
    EXPECT_THROW((void)ComparePasses(first, shorter), std::invalid_argument);
}

}  // namespace
}  // namespace velmarq::designer
