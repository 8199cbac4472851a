// The root nearest a reference, found by visiting cells outwards, against a scan of every cell.
#include "designer/board/nearest_root.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace velmarq::designer {
namespace {

// Every cell from left to right, each root offered as NearestRoot says, the first of the nearest
// kept.
std::optional<double> Scanned(const std::function<double(double)>& miss, double from, double to,
                              int cells, double reference) {
    std::vector<double> roots;
    const auto point = [&](int i) {
        return i == 0 ? from : i == cells ? to : from + (to - from) * i / cells;
    };
    for (int i = 0; i <= cells; ++i) {
        const double missLeft = miss(point(i));
        if (missLeft == 0) {
            roots.push_back(point(i));
            continue;
        }
        if (i == cells) break;
        const double missRight = miss(point(i + 1));
        if (missRight != 0 && std::signbit(missLeft) != std::signbit(missRight)) {
            std::uintmax_t iterations = 100;
            const auto [low, high] = boost::math::tools::toms748_solve(
                miss, point(i), point(i + 1), missLeft, missRight,
                boost::math::tools::eps_tolerance<double>(), iterations);
            roots.push_back(low + (high - low) / 2);
        }
    }
    std::optional<double> best;
    for (const double root : roots) {
        if (!best || std::fabs(root - reference) < std::fabs(*best - reference)) best = root;
    }
    return best;
}

struct Function {
    const char* name;
    std::function<double(double)> miss;
    double from, to;
    int cells;
};

void PrintTo(const Function& f, std::ostream* os) { *os << f.name; }

class NearestRoots : public ::testing::TestWithParam<Function> {};

TEST_P(NearestRoots, AreTheScansWhereverTheReferenceIs) {
    const Function& f = GetParam();
    for (double reference = f.from - 0.3; reference <= f.to + 0.3; reference += 0.00731) {
        EXPECT_EQ(NearestRoot(f.miss, f.from, f.to, f.cells, reference),
                  Scanned(f.miss, f.from, f.to, f.cells, reference))
            << "from " << reference;
    }
    EXPECT_EQ(NearestRoot(f.miss, f.from, f.to, f.cells, std::nan("")),
              Scanned(f.miss, f.from, f.to, f.cells, std::nan("")));
}

INSTANTIATE_TEST_SUITE_P(
    Functions, NearestRoots,
    ::testing::Values(
        // many roots, a few of them in each cell's neighbourhood
        Function{"ManyRoots", [](double x) { return std::sin(97 * x + 0.3); }, 0, 1, 100},
        // roots closer together than a cell: some cells hold two and offer neither
        Function{"PairsInACell", [](double x) { return std::sin(350 * x); }, 0, 1, 100},
        // zeros on the grid itself, and two exactly as near to 0.5: the lower wins
        Function{"ZerosOnTheGrid", [](double x) { return (x - 0.25) * (x - 0.75); }, 0, 1, 100},
        Function{"ZeroAtTheRightEnd", [](double x) { return 1 - x; }, 0, 1, 100},
        Function{"ZeroAtTheLeftEnd", [](double x) { return x * x + x; }, 0, 1, 40},
        Function{"NoRoot", [](double x) { return 2 + std::sin(30 * x); }, 0, 1, 100},
        Function{"BeyondTheChain", [](double x) { return std::cos(40 * x); }, 1.0000001, 1.3, 40}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(NearestRoot, VisitsOnlyTheCellsNearTheReferenceForAMonotonicMiss) {
    int evaluations = 0;
    const auto miss = [&](double x) {
        ++evaluations;
        return x - 0.3721;
    };
    EXPECT_NEAR(NearestRoot(miss, 0, 1, 100, 0.37).value(), 0.3721, 1e-15);
    EXPECT_LT(evaluations, 15);
}

}  // namespace
}  // namespace velmarq::designer
