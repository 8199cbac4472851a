/*
 * Turns a count of boards within limits into a 95 % interval for the yield.
 */
#include "designer/tolerance/yield_interval.h"

#include <algorithm>
#include <boost/math/distributions/normal.hpp>
#include <cmath>

namespace velmarq::designer {

YieldInterval WilsonInterval95(std::uint64_t within, std::uint64_t boards) {
    if (boards == 0) return {0, 1};
    static const double z = boost::math::quantile(boost::math::normal(), 0.975);
    const auto n = static_cast<double>(boards);
    const double p = static_cast<double>(within) / n;
    const double z2n = (z * z) / n;
    const double centre = (p + z2n / 2) / (1 + z2n);
    const double half = (z / (1 + z2n)) * std::sqrt(p * (1 - p) / n + z2n / (4 * n));
    // Rounding could step just past 0 or 1, hence the clamps; 100 of 100 boards give about 0.963
    // to 1.
    return {std::max(0.0, centre - half), std::min(1.0, centre + half)};
}

}  // namespace velmarq::designer
