// The R3 options ranked for real parts: a part that moves R3 by less than its partners'
// tolerance is not offered, the tolerance error is the worst corner of R3's parts worked out on
// the board run forwards, and the options kept are the best by it of every combination, checked
// against a brute force over the series.
#include "designer/parts/r3_ranking.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/edition_models.h"
#include "designer/board/board_model.h"
#include "designer/parts/standard_value_report.h"
#include "tests/core/test_support.h"
#include "tests/designer/designer_test_support.h"

namespace velmarq::designer {
namespace {

using velmarq::testing::Entries;

struct SubToleranceCase {
    std::string name;
    R3Combination r3;
    double withoutAPart;  // the resistance left without the part that moves it least, by hand
};

void PrintTo(const SubToleranceCase& c, std::ostream* os) { *os << c.name; }

class SubTolerance : public ::testing::TestWithParam<SubToleranceCase> {};

TEST_P(SubTolerance, IsAPartThatMovesR3ByLessThanTheTolerance) {
    const SubToleranceCase& c = GetParam();
    const double moved = std::fabs(c.r3.Ohms() - c.withoutAPart) / c.r3.Ohms();
    EXPECT_EQ(HasSubTolerancePart(c.r3, 0.01), moved < 0.01) << moved;
    // just inside and just outside the tolerance that the part's share is
    EXPECT_TRUE(HasSubTolerancePart(c.r3, moved * 1.001));
    EXPECT_FALSE(HasSubTolerancePart(c.r3, moved * 0.999));
}

double Par(double a, double b) { return a * b / (a + b); }

INSTANTIATE_TEST_SUITE_P(
    Combinations, SubTolerance,
    ::testing::Values(
        SubToleranceCase{"SeriesOfATinyPart", {{1960, 2.32}, Connection::Series}, 1960},
        SubToleranceCase{"SeriesBelowItsPartnersTolerance", {{909, 1.91}, Connection::Series}, 909},
        SubToleranceCase{"SeriesOfATrimThatCounts", {{3400, 68.1}, Connection::Series}, 3400},
        SubToleranceCase{"ParallelOfAHugePart", {{3480, 976e3}, Connection::Parallel}, 3480},
        SubToleranceCase{"ParallelThatCounts", {{3570, 121e3}, Connection::Parallel}, 3570},
        SubToleranceCase{"SeriesWithATinyParallelPair",
                         {{1000, 2200, 1e6}, Connection::SeriesParallel},
                         1000 + 2200},
        SubToleranceCase{"PairInParallelWithOne",
                         {{1000, 2200, 4700}, Connection::ParallelSeries},
                         Par(2200, 4700)}),
    [](const ::testing::TestParamInfo<SubToleranceCase>& param) { return param.param.name; });

TEST(ToleranceErrorMillivolts, IsTheWorstCornerOfR3sPartsOnTheBoardRunForwards) {
    const DesignRecord record = testing::Designed(Edition::E20, Entries("350"));
    const BoardModel board(record.state, ModelOf(Edition::E20));
    const R3Combination r3{{3400, 68.1}, Connection::Series};
    double worst = 0;
    for (const double a : {3400 * 0.99, 3400 * 1.01}) {
        for (const double b : {68.1 * 0.99, 68.1 * 1.01}) {
            const std::optional<double> wiper = board.TrimWiper(a + b);
            ASSERT_TRUE(wiper);
            for (const auto& [vin, wanted] :
                 {std::pair{record.state.LoVin, record.state.LoVolts},
                  std::pair{record.state.HiVin, record.state.HiVolts}}) {
                worst = std::max(worst,
                                 std::fabs(board.OutputVolts(vin, *wiper, a + b) - wanted) * 1000);
            }
        }
    }
    const std::optional<double> found = ToleranceErrorMillivolts(board, r3, 0.01);
    ASSERT_TRUE(found);
    EXPECT_NEAR(*found, worst, 1e-9 * worst);
}

class RankingOf : public ::testing::TestWithParam<Edition> {};

// Every combination of one or two E96 values within 5 % of the design's R3, worked out here, the
// sub-tolerance ones left out: the options kept are the best five of them by the tolerance error.
TEST_P(RankingOf, KeepsTheBestOfEveryCombinationOnRealPartsAndNoSubTolerancePart) {
    const Edition edition = GetParam();
    const StandardValueRequest request{.series = Series::E96, .r3Parts = 2};
    const DesignRecord record = testing::Designed(edition, Entries("350"), request);
    const std::vector<R3Option>& options = record.standard.search.options;
    ASSERT_EQ(options.size(), kR3OptionCount);
    const BoardModel board(record.state, ModelOf(edition));
    const double target = record.state.R3Ohms;
    std::vector<double> values;
    for (const double v : SeriesPartValues(Series::E96)) {
        if (v > target * 0.01 && v < target * 1e4) values.push_back(v);
    }
    // The options are distinct in resistance to ten significant digits (1240+590 and 1620+210
    // are one 1830 ohm option): the best of each resistance.
    std::map<std::string, double> byOhms;
    const auto consider = [&](const R3Combination& r3) {
        const double ohms = r3.Ohms();
        if (ohms < target * 0.95 || ohms > target * 1.05 || HasSubTolerancePart(r3, 0.01)) return;
        if (const auto error = ToleranceErrorMillivolts(board, r3, 0.01)) {
            char digits[32];
            std::snprintf(digits, sizeof digits, "%.10g", ohms);
            const auto [at, added] = byOhms.emplace(digits, *error);
            if (!added) at->second = std::min(at->second, *error);
        }
    };
    for (std::size_t i = 0; i < values.size(); ++i) {
        consider(SinglePart(values[i]));
        for (std::size_t j = i; j < values.size(); ++j) {
            consider({{values[j], values[i]}, Connection::Series});
            consider({{values[i], values[j]}, Connection::Parallel});
        }
    }
    std::vector<double> errors;
    errors.reserve(byOhms.size());
    for (const auto& [ohms, error] : byOhms) errors.push_back(error);
    std::sort(errors.begin(), errors.end());
    ASSERT_GE(errors.size(), kR3OptionCount);
    for (std::size_t k = 0; k < kR3OptionCount; ++k) {
        EXPECT_FALSE(HasSubTolerancePart(options[k].r3, 0.01)) << k;
        ASSERT_TRUE(options[k].toleranceErrorMillivolts) << k;
        EXPECT_NEAR(*options[k].toleranceErrorMillivolts, errors[k], kRankingTieMillivolts) << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Editions, RankingOf, ::testing::ValuesIn(kEditions),
                         [](const auto& edition) {
                             return "edition" + std::to_string(EditionNumber(edition.param));
                         });

TEST(Ranking, AStockKeepsWhatTheUserHasEvenBelowTheTolerance) {
    StandardValueRequest request{.r3Parts = 2};
    request.stockOhms = {2.32, 1960, 3320, 3480};
    const DesignRecord record = testing::Designed(Edition::E20, Entries("1500"), request);
    bool tiny = false;
    for (const R3Option& option : record.standard.search.options) {
        tiny = tiny || HasSubTolerancePart(option.r3, 0.01);
    }
    EXPECT_TRUE(tiny) << "a stock's parts are the user's to judge";
}

TEST(Ranking, SaysWhichOptionsLieWithinTheToleranceOfTheBest) {
    std::vector<R3Option> options(4);
    options[0].r3 = SinglePart(1000);
    options[1].r3 = SinglePart(1009.9);
    options[2].r3 = SinglePart(1010.1);
    options[3].r3 = SinglePart(990.1);
    EXPECT_EQ(WithinToleranceOfTheBest(options, 0.01), (std::vector<std::size_t>{2, 4}));
}

}  // namespace
}  // namespace velmarq::designer
