#pragma once

#include <cstdint>

namespace velmarq::designer {

// How sure a Monte Carlo's yield is: the 95 % score interval of Wilson for `within` of `boards`
// drawn, as fractions. Unlike the normal approximation p +- 1.96 sqrt(p (1 - p) / n), it stays
// inside [0, 1] and keeps its coverage near 95 % for a yield near 0 or 1, where a batch that
// ships lies. Boost.Math gives the Clopper-Pearson and Jeffreys intervals of a binomial, not
// Wilson's, which is a closed form.
struct YieldInterval {
    double lo = 0;
    double hi = 0;
};

// Nothing of 0 boards: [0, 1].
YieldInterval WilsonInterval95(std::uint64_t within, std::uint64_t boards);

}  // namespace velmarq::designer
