// The R3 options ranked by their Monte Carlo yield when a limit is asked for: each option's
// yield counted again here by a plain loop over the drawn boards, the order checked against it.

#include "designer/record/option_yields.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "core/edition_models.h"
#include "designer/parts/r3_ranking.h"
#include "designer/text/number_text.h"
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

// The boards of the design within `limitMillivolts` at both ends with `r3` fitted, each drawn
// and trimmed at the design point one by one, as a technician would count them.
std::uint64_t CountedWithin(const DesignRecord& record, Edition edition, const R3Combination& r3,
                            double tolerance, double limitMillivolts) {
    const CircuitModel& model = ModelOf(edition);
    const std::vector<ToleratedPart> parts = ToleratedParts(
        model.DescribeBoard(record.state), r3, tolerance, SensorSupplyWiring::Ratiometric, {});
    const DrawnBoardTrimmer boards(record.state, model, r3, parts, SensorSupplyWiring::Ratiometric);
    std::vector<double> deviations(parts.size());
    std::uint64_t within = 0;
    for (std::uint64_t b = 0; b < kBoards; ++b) {
        DrawDeviations(parts, Distribution::Uniform, kSeed, b, deviations);
        const DrawnBoardTrim trim = boards.Trim(deviations);
        if (trim.trimmable && std::fabs(trim.loMillivolts) <= limitMillivolts &&
            std::fabs(trim.hiMillivolts) <= limitMillivolts) {
            ++within;
        }
    }
    return within;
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
    for (const R3Option& option : options) {
        counted.push_back(CountedWithin(record, c.edition, option.r3, tolerance, limit));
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
        }
        yields.push_back(these);
    }
    EXPECT_EQ(yields[0], yields[1]);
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
    RankByYield(options);
    std::vector<double> order;
    order.reserve(options.size());
    for (const R3Option& o : options) order.push_back(o.r3.Ohms());
    EXPECT_EQ(order, (std::vector<double>{7, 5, 4, 3, 2, 1, 6}));
}

}  // namespace
}  // namespace velmarq::designer
