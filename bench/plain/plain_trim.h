#pragma once

#include <cmath>
#include <limits>
#include <optional>

// The yardsticks' trim: the wiper fraction on [0, 1] where `miss` is zero, found the plain way a
// numerical programmer would write it for a board near its design: secant steps from the design's
// wiper, kept inside the bracket they find, bisection when a step leaves it; nothing when no sign
// change lies on the chain. It is what the program's trim is measured against, not the program.
namespace velmarq::bench {

template <class Miss>
std::optional<double> PlainTrim(const Miss& miss, double start) {
    double a = std::fmin(std::fmax(start, 0.0), 1.0);
    double fa = miss(a);
    if (fa == 0) return a;
    double b = a + (a < 0.5 ? 1e-3 : -1e-3);
    double fb = miss(b);
    double low = 0, high = 1;  // the bracket, once a sign change is seen
    bool bracketed = false;
    for (int step = 0; step < 60; ++step) {
        if (fb == 0) return b;
        if (std::signbit(fa) != std::signbit(fb)) {
            low = std::fmin(a, b);
            high = std::fmax(a, b);
            bracketed = true;
        }
        if (bracketed && std::nextafter(low, high) >= high) {
            return std::fabs(fa) <= std::fabs(fb) ? a : b;
        }
        double c = b - fb * (b - a) / (fb - fa);
        if (!(c > low && c < high)) {
            if (!bracketed) break;
            c = low + (high - low) / 2;
        } else if (std::fabs(c - b) <= 2 * std::numeric_limits<double>::epsilon() * std::fabs(b)) {
            // The step is down to the doubles' spacing: the nearer of the two is the root.
            const double fc = miss(c);
            return std::fabs(fc) < std::fabs(fb) ? c : b;
        }
        a = b;
        fa = fb;
        b = c;
        fb = miss(b);
    }
    if (bracketed) return std::fabs(fa) <= std::fabs(fb) ? a : b;
    // No sign change near the design: scan the chain as a plain loop would.
    double previous = miss(0);
    if (previous == 0) return 0.0;
    for (int i = 1; i <= 100; ++i) {
        const double x = i / 100.0;
        const double f = miss(x);
        if (f == 0) return x;
        if (std::signbit(f) != std::signbit(previous)) {
            double lo = (i - 1) / 100.0, hi = x;
            double flo = previous;
            while (std::nextafter(lo, hi) < hi) {
                const double mid = lo + (hi - lo) / 2;
                const double fm = miss(mid);
                if (fm == 0) return mid;
                if (std::signbit(fm) == std::signbit(flo)) {
                    lo = mid;
                    flo = fm;
                } else {
                    hi = mid;
                }
            }
            return lo;
        }
        previous = f;
    }
    return std::nullopt;
}

}  // namespace velmarq::bench
