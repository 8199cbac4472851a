// The root nearest a reference, found by visiting cells outwards, against a scan of every cell.
#include "designer/board/nearest_root.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "tests/designer/scanned_root.h"

namespace velmarq::designer {
namespace {

using testing::Scanned;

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
