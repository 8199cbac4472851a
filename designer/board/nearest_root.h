#pragma once

#include <algorithm>
#include <array>
#include <boost/math/tools/toms748_solve.hpp>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <optional>

namespace velmarq::designer {

// The root of `miss` on [from, to] nearest `reference`, as a scan of the range in `cells` equal
// cells finds it: each cell offers its left end where the miss is 0 there, else the root of a
// change of sign between its ends solved by TOMS 748 (Boost.Math), and the range's right end is
// a cell of its own. Of the roots offered, the nearest to `reference` wins, the lower of two as
// near; nothing when no cell offers one. A miss need not be monotonic, so no cell can be skipped
// blindly: the cells are visited outwards from the one that holds `reference`, and the search
// stops once no cell left can offer a nearer root. For a board near its design that is one or two
// cells instead of all of them, with the same root to the bit.
inline constexpr int kMostRootCells = 128;

// The end `i` of `cells` equal cells of [from, to], where the scan evaluates the miss.
inline double CellEnd(double from, double to, int cells, int i) {
    if (i == 0) return from;
    return i >= cells ? to : from + (to - from) * i / cells;
}

// The root of a change of sign of `miss` between a cell's ends `low` and `high`, whose misses are
// `missLow` and `missHigh`, as the scan solves it: the middle of the bracket TOMS 748 leaves.
template <class Miss>
double RootInCell(const Miss& miss, double low, double high, double missLow, double missHigh) {
    std::uintmax_t iterations = 100;
    const auto [a, b] =
        boost::math::tools::toms748_solve(miss, low, high, missLow, missHigh,
                                          boost::math::tools::eps_tolerance<double>(), iterations);
    return a + (b - a) / 2;
}

template <class Miss>
std::optional<double> NearestRoot(const Miss& miss, double from, double to, int cells,
                                  double reference) {
    assert(cells >= 1 && cells <= kMostRootCells);
    std::array<double, kMostRootCells + 1> misses{};
    std::array<bool, kMostRootCells + 1> known{};
    const auto point = [&](int i) { return CellEnd(from, to, cells, i); };
    const auto missAt = [&](int i) {
        if (!known.at(i)) {
            misses.at(i) = miss(point(i));
            known.at(i) = true;
        }
        return misses.at(i);
    };
    const auto root = [&](int cell) -> std::optional<double> {
        if (cell > cells) {
            if (missAt(cells) == 0) return to;
            return std::nullopt;
        }
        const double missLeft = missAt(cell - 1);
        if (missLeft == 0) return point(cell - 1);
        const double missRight = missAt(cell);
        if (missRight == 0 || std::signbit(missLeft) == std::signbit(missRight)) {
            return std::nullopt;
        }
        return RootInCell(miss, point(cell - 1), point(cell), missLeft, missRight);
    };
    // The least distance from `reference` of a root that `cell` can offer.
    const auto bound = [&](int cell) {
        const double left = point(std::min(cell - 1, cells));
        const double right = point(cell);
        if (reference < left) return left - reference;
        if (reference > right) return reference - right;
        return 0.0;
    };
    std::optional<double> best;
    const auto consider = [&](std::optional<double> found) {
        if (!found) return;
        if (!best) {
            best = found;
            return;
        }
        const double distance = std::fabs(*found - reference);
        const double bestDistance = std::fabs(*best - reference);
        if (distance < bestDistance || (distance == bestDistance && *found < *best)) best = found;
    };
    // A reference that is not a number is as near to every root: the lowest wins, as a scan from
    // the left would keep it.
    int start = 1;
    if (std::isfinite(reference) && reference > from) {
        const double at = (reference - from) / (to - from) * cells;
        start = at >= cells ? cells : std::max(1, static_cast<int>(std::ceil(at)));
        while (start > 1 && reference < point(start - 1)) --start;
        while (start < cells && reference > point(start)) ++start;
    }
    consider(root(start));
    int left = start - 1;
    int right = start + 1;
    while (left >= 1 || right <= cells + 1) {
        const bool goLeft = right > cells + 1 || (left >= 1 && bound(left) <= bound(right));
        const int cell = goLeft ? left : right;
        if (best && bound(cell) > std::fabs(*best - reference)) break;
        consider(root(cell));
        if (goLeft) {
            --left;
        } else {
            ++right;
        }
    }
    return best;
}

}  // namespace velmarq::designer
