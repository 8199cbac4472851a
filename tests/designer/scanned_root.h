#pragma once

#include <boost/math/tools/toms748_solve.hpp>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace velmarq::designer::testing {

// The root of `miss` on [from, to] nearest `reference` found the plain way: every cell from left
// to right, a cell's left end offered where the miss is 0 there, else a change of sign between
// its ends solved by TOMS 748 (the middle of its bracket), the first of the nearest kept.
inline std::optional<double> Scanned(const std::function<double(double)>& miss, double from,
                                     double to, int cells, double reference) {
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

}  // namespace velmarq::designer::testing
