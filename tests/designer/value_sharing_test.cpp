#include "designer/parts/value_sharing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace velmarq::testing {
namespace {

using designer::GreedyShare;
using designer::HarmonicNumber;
using designer::ShareableWay;
using designer::ShareValues;
using designer::SharingLimits;
using designer::SharingMethod;
using designer::SharingProblem;
using designer::SharingResult;

ShareableWay Way(std::vector<std::uint32_t> ids, double cost) {
    std::sort(ids.begin(), ids.end());
    ShareableWay way;
    way.count = static_cast<std::uint8_t>(ids.size());
    std::copy(ids.begin(), ids.end(), way.ids.begin());
    way.cost = cost;
    return way;
}

bool WayInMask(const ShareableWay& way, std::uint32_t mask) {
    for (std::uint8_t i = 0; i < way.count; ++i) {
        if ((mask >> way.ids[i] & 1U) == 0) return false;
    }
    return true;
}

// Every subset of the values, looked at one by one: the fewest values that serve every board,
// and of the subsets of that many the least total of each board's cheapest way in it.
struct BruteForce {
    std::size_t fewest = 0;
    double leastCost = 0;
};
BruteForce EverySubset(const SharingProblem& problem) {
    BruteForce best{std::numeric_limits<std::size_t>::max(),
                    std::numeric_limits<double>::infinity()};
    for (std::uint32_t mask = 0; mask < (1U << problem.valueCount); ++mask) {
        const auto size = static_cast<std::size_t>(std::popcount(mask));
        if (size > best.fewest) continue;
        double cost = 0;
        bool all = true;
        for (const auto& ways : problem.boards) {
            double cheapest = std::numeric_limits<double>::infinity();
            for (const ShareableWay& way : ways) {
                if (WayInMask(way, mask)) cheapest = std::min(cheapest, way.cost);
            }
            if (std::isinf(cheapest)) {
                all = false;
                break;
            }
            cost += cheapest;
        }
        if (!all) continue;
        if (size < best.fewest || cost < best.leastCost) best = {size, cost};
    }
    return best;
}

// Each board's chosen way lies in the set, and is its cheapest there.
void ExpectAssignmentServes(const SharingProblem& problem, const SharingResult& result) {
    std::uint32_t mask = 0;
    for (const std::uint32_t v : result.values) mask |= 1U << v;
    ASSERT_EQ(result.chosen.size(), problem.boards.size());
    for (std::size_t b = 0; b < problem.boards.size(); ++b) {
        const auto& ways = problem.boards[b];
        ASSERT_LT(result.chosen[b], ways.size());
        EXPECT_TRUE(WayInMask(ways[result.chosen[b]], mask)) << "board " << b;
        for (const ShareableWay& way : ways) {
            if (WayInMask(way, mask)) {
                EXPECT_LE(ways[result.chosen[b]].cost, way.cost);
            }
        }
    }
}

// Random lists of boards, each with a few ways of up to `mostParts` values near its own part of
// the values, as the boards of a site list find theirs near their own R3.
SharingProblem RandomProblem(std::mt19937_64& random, std::uint32_t values, std::size_t boards,
                             int mostParts) {
    SharingProblem problem{values, {}};
    std::uniform_int_distribution<std::uint32_t> centre(0, values - 1);
    std::uniform_int_distribution<int> spread(-3, 3), parts(1, mostParts), count(1, 5);
    std::uniform_real_distribution<double> cost(0, 30);
    for (std::size_t b = 0; b < boards; ++b) {
        const std::uint32_t at = centre(random);
        auto& ways = problem.boards.emplace_back();
        const int n = count(random);
        for (int w = 0; w < n; ++w) {
            std::vector<std::uint32_t> ids;
            const int k = parts(random);
            for (int p = 0; p < k; ++p) {
                const auto id = static_cast<std::uint32_t>(std::clamp<int>(
                    static_cast<int>(at) + spread(random), 0, static_cast<int>(values) - 1));
                if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
            }
            ways.push_back(Way(ids, std::round(cost(random))));  // whole costs make ties
        }
    }
    return problem;
}

struct RandomCase {
    std::string name;
    int mostParts;
    std::uint32_t values;
    std::size_t boards;
};
void PrintTo(const RandomCase& c, std::ostream* os) { *os << c.name; }

class AgainstEverySubset : public ::testing::TestWithParam<RandomCase> {};

TEST_P(AgainstEverySubset, TheFewestValuesAndTheLeastCostAmongThem) {
    const RandomCase& c = GetParam();
    std::mt19937_64 random(std::uint64_t{c.values} * 1000 + c.boards * 10 +
                           static_cast<std::uint64_t>(c.mostParts));
    for (int round = 0; round < 150; ++round) {
        const SharingProblem problem = RandomProblem(random, c.values, c.boards, c.mostParts);
        const BruteForce brute = EverySubset(problem);
        const SharingResult result = ShareValues(problem);
        ASSERT_EQ(result.method, SharingMethod::IterativeDeepening);
        ASSERT_TRUE(result.exact);
        ASSERT_EQ(result.values.size(), brute.fewest) << "round " << round;
        EXPECT_EQ(result.lowerBound, brute.fewest);
        ASSERT_TRUE(result.leastCostProven);
        EXPECT_DOUBLE_EQ(result.totalCost, brute.leastCost) << "round " << round;
        ExpectAssignmentServes(problem, result);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, AgainstEverySubset,
                         ::testing::Values(RandomCase{"OnePart_8Boards", 1, 12, 8},
                                           RandomCase{"OnePart_14Boards", 1, 16, 14},
                                           RandomCase{"TwoParts_6Boards", 2, 12, 6},
                                           RandomCase{"TwoParts_12Boards", 2, 16, 12},
                                           RandomCase{"ThreeParts_8Boards", 3, 14, 8}),
                         [](const ::testing::TestParamInfo<RandomCase>& param) {
                             return param.param.name;
                         });

// Boards as a site list's are: each wants a resistance within a few per cent of its own, made of
// one value of a geometric series or two of them in series or in parallel (a value with itself
// included), so that every board has dozens of ways over most of the values and the search
// decides the last two values by intersecting the boards' bitsets rather than by trying them.
SharingProblem ResistorProblem(std::mt19937_64& random, std::uint32_t values, std::size_t boards) {
    SharingProblem problem{values, {}};
    std::vector<double> ohms;
    for (std::uint32_t v = 0; v < values; ++v) {
        ohms.push_back(100 * std::pow(10.0, static_cast<double>(v) / 8));
    }
    std::uniform_real_distribution<double> logTarget(std::log(120.0), std::log(900.0));
    std::uniform_real_distribution<double> width(0.02, 0.08);
    while (problem.boards.size() < boards) {
        const double target = std::exp(logTarget(random)), tolerance = width(random);
        std::vector<ShareableWay> ways;
        const auto consider = [&](double made, const std::vector<std::uint32_t>& ids) {
            const double off = std::fabs(made / target - 1);
            if (off <= tolerance) ways.push_back(Way(ids, std::round(off * 300)));
        };
        for (std::uint32_t a = 0; a < values; ++a) {
            consider(ohms[a], {a});
            for (std::uint32_t b = a; b < values; ++b) {
                const std::vector<std::uint32_t> ids =
                    a == b ? std::vector<std::uint32_t>{a} : std::vector<std::uint32_t>{a, b};
                consider(ohms[a] + ohms[b], ids);
                consider(ohms[a] * ohms[b] / (ohms[a] + ohms[b]), ids);
            }
        }
        if (!ways.empty()) problem.boards.push_back(std::move(ways));
    }
    return problem;
}

struct ResistorCase {
    std::string name;
    std::uint32_t values;
    std::size_t boards;
};
void PrintTo(const ResistorCase& c, std::ostream* os) { *os << c.name; }

class ResistorsAgainstEverySubset : public ::testing::TestWithParam<ResistorCase> {};

TEST_P(ResistorsAgainstEverySubset, TheFewestValuesAndTheLeastCostAmongThem) {
    const ResistorCase& c = GetParam();
    std::mt19937_64 random(std::uint64_t{c.values} * 100 + c.boards);
    for (int round = 0; round < 40; ++round) {
        const SharingProblem problem = ResistorProblem(random, c.values, c.boards);
        const BruteForce brute = EverySubset(problem);
        const SharingResult result = ShareValues(problem);
        ASSERT_TRUE(result.exact) << "round " << round;
        ASSERT_EQ(result.method, SharingMethod::IterativeDeepening);
        ASSERT_EQ(result.values.size(), brute.fewest) << "round " << round;
        EXPECT_EQ(result.lowerBound, brute.fewest);
        ASSERT_TRUE(result.leastCostProven) << "round " << round;
        EXPECT_DOUBLE_EQ(result.totalCost, brute.leastCost) << "round " << round;
        ExpectAssignmentServes(problem, result);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ResistorsAgainstEverySubset,
                         ::testing::Values(ResistorCase{"Pairs_12Values_6Boards", 12, 6},
                                           ResistorCase{"Pairs_16Values_10Boards", 16, 10},
                                           ResistorCase{"Pairs_16Values_18Boards", 16, 18}),
                         [](const ::testing::TestParamInfo<ResistorCase>& param) {
                             return param.param.name;
                         });

// However small the budget, the bound said proven is never above the fewest, and a set said
// exact is the fewest: each count the search gave up on before the budget ran out stays unproven.
TEST(ValueSharing, ASpentBudgetKeepsOnlyTheCountsProvenTooFew) {
    std::mt19937_64 random(23);
    for (int round = 0; round < 20; ++round) {
        const SharingProblem problem = ResistorProblem(random, 16, 14);
        const BruteForce brute = EverySubset(problem);
        for (const std::uint64_t budget : {1, 10, 100, 1000, 10000}) {
            const SharingResult result = ShareValues(problem, {designer::kMostExactBoards, budget});
            EXPECT_LE(result.lowerBound, brute.fewest) << "round " << round << ", " << budget;
            EXPECT_GE(result.values.size(), brute.fewest);
            EXPECT_EQ(result.exact, result.values.size() == result.lowerBound);
            if (result.exact) {
                EXPECT_EQ(result.values.size(), brute.fewest);
            }
            ExpectAssignmentServes(problem, result);
            // The least cost unproven: still the fewest values, never below the least cost.
            const SharingResult unproven = ShareValues(
                problem, {designer::kMostExactBoards, designer::kMostSharingNodes, budget});
            ASSERT_TRUE(unproven.exact);
            EXPECT_EQ(unproven.values.size(), brute.fewest);
            EXPECT_GE(unproven.totalCost, brute.leastCost);
            if (unproven.leastCostProven) {
                EXPECT_DOUBLE_EQ(unproven.totalCost, brute.leastCost);
            }
            ExpectAssignmentServes(problem, unproven);
        }
    }
}

// The greedy answer beyond the exact list: never fewer than the fewest, never more than H(d)
// times them with single values, and its lower bound never above the fewest.
TEST(GreedySharing, WithinItsBoundOfTheFewest) {
    std::mt19937_64 random(7);
    const SharingLimits greedyOnly{0, designer::kMostSharingNodes};
    for (int round = 0; round < 300; ++round) {
        const int parts = round % 2 == 0 ? 1 : 2;
        const SharingProblem problem = RandomProblem(random, 16, 12, parts);
        const BruteForce brute = EverySubset(problem);
        const SharingResult result = ShareValues(problem, greedyOnly);
        ASSERT_EQ(result.method, SharingMethod::Greedy);
        EXPECT_GE(result.values.size(), brute.fewest);
        EXPECT_LE(result.lowerBound, brute.fewest) << "round " << round;
        EXPECT_EQ(result.exact, result.lowerBound == result.values.size());
        ExpectAssignmentServes(problem, result);
        if (parts == 1) {
            std::vector<std::size_t> serves(problem.valueCount, 0);
            for (const auto& ways : problem.boards) {
                std::vector<char> seen(problem.valueCount, 0);
                for (const ShareableWay& way : ways) {
                    if (seen[way.ids[0]] == 0) ++serves[way.ids[0]];
                    seen[way.ids[0]] = 1;
                }
            }
            const std::size_t d = *std::max_element(serves.begin(), serves.end());
            EXPECT_LE(static_cast<double>(result.values.size()),
                      HarmonicNumber(d) * static_cast<double>(brute.fewest) + 1e-9);
        }
    }
}

// The classic case where the greedy set cover takes more than the fewest: one value serving the
// most boards, which two others serve between them.
TEST(GreedySharing, TakesTheValueThatServesMostFirst) {
    SharingProblem problem{3, {}};
    // Boards 0-2 by value 0 or 1, boards 3-5 by value 0 or 2, board 6 by 1, board 7 by 2:
    // the fewest is {1, 2}; the greedy takes 0 first (6 boards), then 1 and 2.
    for (int b = 0; b < 3; ++b) problem.boards.push_back({Way({0}, 1), Way({1}, 1)});
    for (int b = 0; b < 3; ++b) problem.boards.push_back({Way({0}, 1), Way({2}, 1)});
    problem.boards.push_back({Way({1}, 1)});
    problem.boards.push_back({Way({2}, 1)});
    EXPECT_EQ(GreedyShare(problem), (std::vector<std::uint32_t>{0, 1, 2}));
    const SharingResult exact = ShareValues(problem);
    EXPECT_EQ(exact.values, (std::vector<std::uint32_t>{1, 2}));
    EXPECT_TRUE(exact.exact);
}

// A node budget spent before the proof gives the greedy set, said not to be exact unless its
// bound meets it.
TEST(ValueSharing, ABudgetSpentFallsBackOnTheGreedySet) {
    std::mt19937_64 random(11);
    const SharingProblem problem = RandomProblem(random, 16, 14, 2);
    const SharingResult result = ShareValues(problem, {designer::kMostExactBoards, 1});
    EXPECT_EQ(result.method, SharingMethod::Greedy);
    EXPECT_EQ(result.values, GreedyShare(problem));
    EXPECT_LE(result.lowerBound, EverySubset(problem).fewest);
}

TEST(ValueSharing, ABoardWithoutAWayIsRefused) {
    const SharingProblem problem{2, {{Way({0}, 1)}, {}}};
    EXPECT_THROW(ShareValues(problem), std::invalid_argument);
}

TEST(ValueSharing, NoBoardsNeedNoValues) {
    const SharingResult result = ShareValues(SharingProblem{4, {}});
    EXPECT_TRUE(result.values.empty());
    EXPECT_TRUE(result.exact);
}

}  // namespace
}  // namespace velmarq::testing
