#pragma once

#include <cmath>
#include <limits>
#include <optional>

// The yardsticks' trim: the wiper fraction on [0, 1] where `miss` is zero nearest the design's
// wiper, found the plain way a numerical programmer would write it: the chain's hundred cells
// visited outwards from the one that holds the design's wiper, each cell that changes sign solved
// by secant steps inside it (a bisection for a step that would leave it) down to the doubles'
// spacing, until no cell left can hold a nearer root. Nothing when no cell changes sign. It is
// what the program's trim is measured against, not the program.
namespace velmarq::bench {

template <class Miss>
std::optional<double> PlainTrim(const Miss& miss, double start) {
    constexpr int kCells = 100;
    const auto point = [](int i) { return i / static_cast<double>(kCells); };
    const auto solve = [&](double low, double high, double fLow, double fHigh) {
        double a = low, fa = fLow, b = high, fb = fHigh;
        while (high - low > 4 * std::numeric_limits<double>::epsilon() * low) {
            double c = b - fb * ((b - a) / (fb - fa));
            if (!(c > low && c < high)) c = low + (high - low) / 2;
            const double fc = miss(c);
            if (fc == 0) return c;
            if (std::signbit(fc) == std::signbit(fLow)) {
                low = c;
                fLow = fc;
            } else {
                high = c;
                fHigh = fc;
            }
            a = b;
            fa = fb;
            b = c;
            fb = fc;
        }
        return std::fabs(fLow) <= std::fabs(fHigh) ? low : high;
    };
    const int home = static_cast<int>(std::fmin(std::fmax(std::ceil(start * kCells), 1.0), kCells));
    std::optional<double> best;
    for (int distance = 0; distance <= kCells; ++distance) {
        for (const int side : {-1, 1}) {
            const int cell = home + side * distance;
            if (cell < 1 || cell > kCells || (distance == 0 && side == 1)) continue;
            const double low = point(cell - 1), high = point(cell);
            // The nearest a root of this cell can be; no nearer root is left once it is beyond
            // the best.
            const double bound = start < low ? low - start : start > high ? start - high : 0;
            if (best && bound > std::fabs(*best - start)) continue;
            const double fLow = miss(low), fHigh = miss(high);
            std::optional<double> root;
            if (fLow == 0) {
                root = low;
            } else if (fHigh == 0) {
                root = high;
            } else if (std::signbit(fLow) != std::signbit(fHigh)) {
                root = solve(low, high, fLow, fHigh);
            }
            if (root && (!best || std::fabs(*root - start) < std::fabs(*best - start))) best = root;
        }
        if (best) {
            const double next = static_cast<double>(distance) / kCells;
            if (next > std::fabs(*best - start)) break;
        }
    }
    return best;
}

}  // namespace velmarq::bench
