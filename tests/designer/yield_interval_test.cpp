// The yield's interval against Wilson's published figures and against its coverage worked out
// from the binomial distribution itself.
#include "designer/tolerance/yield_interval.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace velmarq::designer {
namespace {

TEST(YieldInterval, IsWilsonsScoreIntervalAtNinetyFivePercent) {
    // 0 of 10: [0, z^2 / (n + z^2)] = [0, 0.2775]; 5 of 10: 0.5 -+ 0.2634; 10 of 10 mirrors 0.
    const YieldInterval none = WilsonInterval95(0, 10);
    EXPECT_EQ(none.lo, 0);
    EXPECT_NEAR(none.hi, 0.277533, 1e-6);
    const YieldInterval half = WilsonInterval95(5, 10);
    EXPECT_NEAR(half.lo, 0.236593, 1e-6);
    EXPECT_NEAR(half.hi, 0.763407, 1e-6);
    const YieldInterval all = WilsonInterval95(10, 10);
    EXPECT_NEAR(all.lo, 1 - none.hi, 1e-12);
    EXPECT_NEAR(all.hi, 1, 1e-12);
    const YieldInterval nothing = WilsonInterval95(0, 0);
    EXPECT_EQ(nothing.lo, 0);
    EXPECT_EQ(nothing.hi, 1);
}

// The chance that the interval of k of n boards holds the true yield p, summed over k with the
// binomial's own probabilities: near 95 % for yields near the middle and near the ends alike.
TEST(YieldInterval, CoversTheTrueYieldNinetyFivePercentOfTheTime) {
    for (const std::uint64_t n : {200U, 2000U}) {
        for (const double p : {0.03, 0.5, 0.9, 0.97}) {
            double covered = 0;
            for (std::uint64_t k = 0; k <= n; ++k) {
                const auto kd = static_cast<double>(k);
                const auto nd = static_cast<double>(n);
                const double logPmf = std::lgamma(nd + 1) - std::lgamma(kd + 1) -
                                      std::lgamma(nd - kd + 1) + kd * std::log(p) +
                                      (nd - kd) * std::log1p(-p);
                const YieldInterval interval = WilsonInterval95(k, n);
                if (interval.lo <= p && p <= interval.hi) covered += std::exp(logPmf);
            }
            EXPECT_GT(covered, 0.93) << n << " boards, yield " << p;
            EXPECT_LT(covered, 0.97) << n << " boards, yield " << p;
        }
    }
}

}  // namespace
}  // namespace velmarq::designer
