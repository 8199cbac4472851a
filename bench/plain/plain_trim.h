#pragma once

#include <cmath>
#include <limits>
#include <optional>

// The yardsticks' trim: the wiper fraction on [0, 1] where `miss` is zero, found the plain way a
// numerical programmer would write it for a board near its design: the chain's hundred cells
// visited outwards from the design's wiper until one changes sign, then secant steps inside that
// bracket, a bisection for a step that would leave it, down to the doubles' spacing. Nothing when
// no cell changes sign. It is what the program's trim is measured against, not the program.
namespace velmarq::bench {

template <class Miss>
std::optional<double> PlainTrim(const Miss& miss, double start) {
    constexpr int kCells = 100;
    const auto point = [](int i) { return i / static_cast<double>(kCells); };
    const int home = static_cast<int>(std::fmin(std::fmax(std::ceil(start * kCells), 1.0), kCells));
    for (int distance = 0; distance <= kCells; ++distance) {
        for (const int side : {-1, 1}) {
            const int cell = home + side * distance;
            if (cell < 1 || cell > kCells || (distance == 0 && side == 1)) continue;
            double low = point(cell - 1), high = point(cell);
            double fLow = miss(low), fHigh = miss(high);
            if (fLow == 0) return low;
            if (fHigh == 0) return high;
            if (std::signbit(fLow) == std::signbit(fHigh)) continue;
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
        }
    }
    return std::nullopt;
}

}  // namespace velmarq::bench
