/*
 * Computes the exact two-sided p-value for two yields counted on the same boards.
 */
#include "designer/parts/paired_yield.h"

#include <algorithm>
#include <boost/math/distributions/binomial.hpp>

namespace velmarq::designer {

double McNemarExactPValue(std::uint64_t onlyFirst, std::uint64_t onlyOther) {
    const std::uint64_t n = onlyFirst + onlyOther;
    // With no board telling the two apart there is nothing to test, so no difference is shown.
    if (n == 0) return 1;
    const boost::math::binomial_distribution<double> coins(static_cast<double>(n), 0.5);
    const double tail =
        boost::math::cdf(coins, static_cast<double>(std::min(onlyFirst, onlyOther)));
    // Counts of 1 and 9 give 2 * 11/1024, about 0.021; counts of 5 and 5 would give about 1.25,
    // hence the cap.
    return std::min(1.0, 2 * tail);
}

PairedYield PairedYieldOf(std::uint64_t onlyFirst, std::uint64_t onlyOther) {
    return {onlyFirst, onlyOther, McNemarExactPValue(onlyFirst, onlyOther)};
}

}  // namespace velmarq::designer
