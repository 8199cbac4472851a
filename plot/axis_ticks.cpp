/*
 * Turns the extremes of some data into an axis: a widened range, a round step for its span, the
 * multiples of that step inside it, and their text. The functions share no state, but TicksIn and
 * TickLabel must get the same step, as it decides both where the ticks lie and how many decimals
 * they show.
 */
#include "plot/axis_ticks.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace velmarq::plot {

namespace {

// Guards the comparisons of ratios that ought to be whole against their last-bit rounding.
constexpr double kSlack = 1e-9;

}  // namespace

AxisRange ShownRange(double lo, double hi, double margin) {
    const double span = hi - lo;
    const double size = std::max(std::abs(lo), std::abs(hi));
    // The <= lets lo = hi = 0 in here too, where both sides are 0; lo = hi = 5 gives 4.5 to 5.5.
    if (span <= size * kSlack) {
        const double middle = lo + span / 2;
        const double half = middle == 0 ? 1.0 : std::abs(middle) / 10;
        return {middle - half, middle + half};
    }
    return {lo - span * margin, hi + span * margin};
}

double NiceStep(double span, int maxSteps) {
    const double raw = span / std::max(maxSteps, 1);
    // Span 7 in 5 steps: raw is 1.4, power 1, step 2.
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    const double fraction = raw / power;
    for (const double nice : {1.0, 2.0, 5.0}) {
        if (fraction <= nice * (1 + kSlack)) return nice * power;
    }
    return 10 * power;
}

std::vector<double> TicksIn(AxisRange range, double step) {
    // Without the slack, a range ending at 0.3 with step 0.1 would lose its last tick, since 0.3 /
    // 0.1 comes out just below 3.
    const auto first = static_cast<std::int64_t>(std::ceil(range.min / step - kSlack));
    const auto last = static_cast<std::int64_t>(std::floor(range.max / step + kSlack));
    std::vector<double> ticks;
    for (std::int64_t k = first; k <= last; ++k) ticks.push_back(static_cast<double>(k) * step);
    return ticks;
}

std::string TickLabel(double value, double step) {
    if (std::abs(value) < step * kSlack) return "0";  // also no "-0"
    // Step 0.5 gives -1, so one decimal; step 20 gives 1, so none.
    const int stepDigit = static_cast<int>(std::floor(std::log10(step) + kSlack));
    char text[64];
    std::to_chars_result written{};
    if (std::abs(value) < 1e7 && stepDigit >= -6) {
        written = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed,
                                std::max(0, -stepDigit));
    } else {
        // Mantissa digits down to the step's digit: 1.0e-06, 1.5e-06, 2.0e-06.
        const int valueDigit = static_cast<int>(std::floor(std::log10(std::abs(value))));
        written = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific,
                                std::clamp(valueDigit - stepDigit, 0, 16));
    }
    return std::string(text, written.ptr);
}

}  // namespace velmarq::plot
