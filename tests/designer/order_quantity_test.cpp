// The count to order for boards that may each need a part: the quantile of a sum of binomial
// counts, against the distribution worked out here by enumerating every board's outcome.
#include "designer/sheet/order_quantity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace velmarq::designer {
namespace {

// The distribution of the count over every outcome of every board, one board at a time: the
// plain definition, with no binomial formula.
std::vector<double> Enumerated(const std::vector<BoardShare>& shares) {
    // Before any board is counted, zero parts are needed with probability 1. From here on
    // counts[c] is the probability that exactly c parts are needed.
    std::vector<double> counts = {1.0};
    for (const BoardShare& share : shares) {
        for (std::uint64_t b = 0; b < share.boards; ++b) {
            // A board adds either nothing or perBoard parts, so the highest reachable count grows
            // by perBoard. One board at 0.15 taking two parts gives {0.85, 0, 0.15}.
            std::vector<double> next(counts.size() + static_cast<std::size_t>(share.perBoard), 0);
            for (std::size_t c = 0; c < counts.size(); ++c) {
                next[c] += counts[c] * (1 - share.probability);
                next[c + static_cast<std::size_t>(share.perBoard)] += counts[c] * share.probability;
            }
            counts = next;
        }
    }
    return counts;
}

// The smallest count whose cumulative probability reaches the level. One board at 0.005 already
// has 0.995 at count 0, so 0.99 gives 0; at 0.02 count 0 holds just 0.98, so the answer is 1.
std::uint64_t EnumeratedQuantile(const std::vector<BoardShare>& shares, double level) {
    const std::vector<double> counts = Enumerated(shares);
    double below = 0;
    for (std::size_t c = 0; c < counts.size(); ++c) {
        below += counts[c];
        if (below >= level) return c;
    }
    // Reached when rounding leaves the summed probabilities just short of the level; the highest
    // possible count is then the answer.
    return counts.size() - 1;
}

struct QuantileCase {
    std::string name;
    std::vector<BoardShare> shares;
    double level;
};

// GoogleTest finds this by argument lookup and names the case in a failure instead of dumping its
// bytes.
void PrintTo(const QuantileCase& c, std::ostream* os) { *os << c.name; }

class CountAtLevelOf : public ::testing::TestWithParam<QuantileCase> {};

TEST_P(CountAtLevelOf, IsTheQuantileOfEveryBoardsOutcomeEnumerated) {
    const QuantileCase& c = GetParam();
    EXPECT_EQ(CountAtLevel(c.shares, c.level), EnumeratedQuantile(c.shares, c.level));
    double expected = 0;
    const std::vector<double> counts = Enumerated(c.shares);
    for (std::size_t k = 0; k < counts.size(); ++k) expected += double(k) * counts[k];
    // The tolerance grows with the expected count, and the added 1 keeps it above zero when no
    // board needs a part.
    EXPECT_NEAR(ExpectedCount(c.shares), expected, 1e-9 * (1 + expected));
}

INSTANTIATE_TEST_SUITE_P(
    Shares, CountAtLevelOf,
    ::testing::Values(QuantileCase{"OneBoardRarely", {{1, 0.005, 1}}, 0.99},
                      QuantileCase{"OneBoardOften", {{1, 0.02, 1}}, 0.99},
                      QuantileCase{"EighteenBoardsOneInTen", {{18, 0.1, 1}}, 0.99},
                      QuantileCase{"ThreeSitesOfDifferentChances",
                                   {{3, 0.2, 1}, {2, 0.05, 1}, {7, 0.5, 1}},
                                   0.99},
                      QuantileCase{"TwoOfThePartOnABoard", {{10, 0.15, 2}, {4, 0.3, 1}}, 0.99},
                      QuantileCase{"EveryBoard", {{5, 1.0, 1}, {3, 0.25, 1}}, 0.99},
                      QuantileCase{"NoBoard", {{6, 0.0, 1}}, 0.99},
                      QuantileCase{"AtTheMedian", {{40, 0.3, 1}}, 0.5},
                      QuantileCase{"ManyBoards", {{300, 0.07, 1}, {200, 0.01, 1}}, 0.99}),
    [](const ::testing::TestParamInfo<QuantileCase>& param) { return param.param.name; });

TEST(CountAtLevel, NeedsALevelBetweenZeroAndOne) {
    // Both ends are excluded, so exactly 0 and exactly 1 must throw.
    const std::vector<BoardShare> shares = {{4, 0.5, 1}};
    EXPECT_THROW(CountAtLevel(shares, 0), std::invalid_argument);
    EXPECT_THROW(CountAtLevel(shares, 1), std::invalid_argument);
}

TEST(CountAtLevel, AMillionBoardsAreCountedWithoutEnumeratingThem) {
    // Binomial(10^6, 0.1): mean 100000, sigma 300; the 99th percentile is 2.326 sigma above.
    const std::vector<BoardShare> shares = {{1'000'000, 0.1, 1}};
    // The target is about 100697.9. The margin of 3 covers the rounding to a whole count and the
    // error of the normal approximation.
    const double sigma = std::sqrt(1e6 * 0.1 * 0.9);
    EXPECT_NEAR(static_cast<double>(CountAtLevel(shares, 0.99)), 1e5 + 2.3263 * sigma, 3);
}

}  // namespace
}  // namespace velmarq::designer
