/*
 * Holds the series tables and converts between ohms and a StandardValue, which is an index into a
 * table plus a power of ten. NextAbove and NextBelow step through a series across decades,
 * NearestByRatio walks with them to the values on either side of a resistance, and SeriesOf asks
 * it of one series after another. The stepping relies on each table being ascending and covering
 * exactly one decade. A new series needs its table, a place in kSeries and a case in each switch.
 */
#include "designer/parts/standard_values.h"

#include <cmath>
#include <cstdlib>

namespace velmarq::designer {

namespace {

// IEC 60063 as published, not computed: several values (E24's 27 ... 47, E192's 920) differ from
// the rounded geometric sequence, so the tables are written out.
constexpr int kE12[] = {10, 12, 15, 18, 22, 27, 33, 39, 47, 56, 68, 82};
constexpr int kE24[] = {10, 11, 12, 13, 15, 16, 18, 20, 22, 24, 27, 30,
                        33, 36, 39, 43, 47, 51, 56, 62, 68, 75, 82, 91};
// Three digits from here on, which NearestByRatio recognises by a first entry of at least 100.
// These values are all in E96 too, and E96's are all in E192.
constexpr int kE48[] = {100, 105, 110, 115, 121, 127, 133, 140, 147, 154, 162, 169,
                        178, 187, 196, 205, 215, 226, 237, 249, 261, 274, 287, 301,
                        316, 332, 348, 365, 383, 402, 422, 442, 464, 487, 511, 536,
                        562, 590, 619, 649, 681, 715, 750, 787, 825, 866, 909, 953};
constexpr int kE96[] = {100, 102, 105, 107, 110, 113, 115, 118, 121, 124, 127, 130, 133, 137,
                        140, 143, 147, 150, 154, 158, 162, 165, 169, 174, 178, 182, 187, 191,
                        196, 200, 205, 210, 215, 221, 226, 232, 237, 243, 249, 255, 261, 267,
                        274, 280, 287, 294, 301, 309, 316, 324, 332, 340, 348, 357, 365, 374,
                        383, 392, 402, 412, 422, 432, 442, 453, 464, 475, 487, 499, 511, 523,
                        536, 549, 562, 576, 590, 604, 619, 634, 649, 665, 681, 698, 715, 732,
                        750, 768, 787, 806, 825, 845, 866, 887, 909, 931, 953, 976};
constexpr int kE192[] = {
    100, 101, 102, 104, 105, 106, 107, 109, 110, 111, 113, 114, 115, 117, 118, 120, 121, 123,
    124, 126, 127, 129, 130, 132, 133, 135, 137, 138, 140, 142, 143, 145, 147, 149, 150, 152,
    154, 156, 158, 160, 162, 164, 165, 167, 169, 172, 174, 176, 178, 180, 182, 184, 187, 189,
    191, 193, 196, 198, 200, 203, 205, 208, 210, 213, 215, 218, 221, 223, 226, 229, 232, 234,
    237, 240, 243, 246, 249, 252, 255, 258, 261, 264, 267, 271, 274, 277, 280, 284, 287, 291,
    294, 298, 301, 305, 309, 312, 316, 320, 324, 328, 332, 336, 340, 344, 348, 352, 357, 361,
    365, 370, 374, 379, 383, 388, 392, 397, 402, 407, 412, 417, 422, 427, 432, 437, 442, 448,
    453, 459, 464, 470, 475, 481, 487, 493, 499, 505, 511, 517, 523, 530, 536, 542, 549, 556,
    562, 569, 576, 583, 590, 597, 604, 612, 619, 626, 634, 642, 649, 657, 665, 673, 681, 690,
    698, 706, 715, 723, 732, 741, 750, 759, 768, 777, 787, 796, 806, 816, 825, 835, 845, 856,
    866, 876, 887, 898, 909, 920, 931, 942, 953, 965, 976, 988};

// Ten to the absolute value of `power`: exact up to 1e22. Ohms divides by it for a negative
// exponent, so that 10^-n is never rounded before the mantissa meets it.
double TenToTheAbsolute(int power) {
    // Power 0 makes no pass and gives 1. Past 308 the result is infinite, so Ohms gives infinity
    // for such a positive exponent and 0 for such a negative one.
    double result = 1;
    for (int i = 0; i < std::abs(power); ++i) result *= 10;  // exact up to 1e22
    return result;
}

}  // namespace

// SeriesFromName compares against these names, so a change here also changes which names are
// accepted.
std::string_view SeriesName(Series series) {
    switch (series) {
        case Series::E12:
            return "E12";
        case Series::E24:
            return "E24";
        case Series::E48:
            return "E48";
        case Series::E96:
            return "E96";
        case Series::E192:
            return "E192";
    }
    return "E?";
}

std::optional<Series> SeriesFromName(std::string_view name) {
    for (const Series series : kSeries) {
        const std::string_view known = SeriesName(series);
        // Equal lengths keep "E9" from matching "E96" and keep the indexing below within both
        // strings.
        if (known.size() != name.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < known.size(); ++i) {
            // Only the letter's case is forgiven; the digits must match exactly.
            const char c = name[i] == 'e' ? 'E' : name[i];
            same = same && c == known[i];
        }
        if (same) return series;
    }
    return std::nullopt;
}

double SeriesTolerance(Series series) {
    switch (series) {
        case Series::E12:
            return 0.10;
        case Series::E24:
            return 0.05;
        case Series::E48:
            return 0.02;
        case Series::E96:
            return 0.01;
        case Series::E192:
            return 0.005;
    }
    return 0;
}

// The spans view tables that last as long as the program, so callers may keep them.
std::span<const int> SeriesMantissas(Series series) {
    switch (series) {
        case Series::E12:
            return kE12;
        case Series::E24:
            return kE24;
        case Series::E48:
            return kE48;
        case Series::E96:
            return kE96;
        case Series::E192:
            return kE192;
    }
    return {};
}

// `value.index` must lie within the series' table, as it is not checked. 976 with exponent -2 is
// 976 / 100, rounded once, and so the same double as 9.76.
double Ohms(Series series, StandardValue value) {
    const double mantissa = SeriesMantissas(series)[value.index];
    return value.exponent >= 0 ? mantissa * TenToTheAbsolute(value.exponent)
                               : mantissa / TenToTheAbsolute(value.exponent);
}

StandardValue NextAbove(Series series, StandardValue value) {
    const int count = static_cast<int>(SeriesMantissas(series).size());
    // Past the last mantissa the next decade begins: E12's 82e1 (820) is followed by 10e2 (1000).
    if (value.index + 1 < count) return {value.index + 1, value.exponent};
    return {0, value.exponent + 1};
}

StandardValue NextBelow(Series series, StandardValue value) {
    const int count = static_cast<int>(SeriesMantissas(series).size());
    // The reverse wrap: below E12's 10e2 (1000) comes 82e1 (820).
    if (value.index > 0) return {value.index - 1, value.exponent};
    return {count - 1, value.exponent - 1};
}

std::optional<StandardValue> NearestByRatio(Series series, double ohms) {
    // Written as a negation so that NaN is refused too; the logarithm below needs a finite
    // positive value.
    if (!(ohms > 0) || !std::isfinite(ohms)) return std::nullopt;
    // The decade from the logarithm may be off by one at its edges; the candidates around the
    // first value at or above `ohms` settle it exactly.
    const int digits = SeriesMantissas(series)[0] >= 100 ? 3 : 2;
    // Starts a decade low, and the loops then settle on the smallest value at or above `ohms`. For
    // 3481 in E96 the exponent is 3 - 2 - 1 = 0, so the walk climbs from 100 to 3570.
    StandardValue above{0, static_cast<int>(std::floor(std::log10(ohms))) - (digits - 1) - 1};
    while (Ohms(series, above) < ohms) above = NextAbove(series, above);
    while (Ohms(series, NextBelow(series, above)) >= ohms) above = NextBelow(series, above);
    // Strictly less than `ohms`, as the second loop would otherwise have stepped down again. When
    // `ohms` is itself a value of the series, `above` is that value, with ratio 1, and wins.
    const StandardValue below = NextBelow(series, above);
    // Ratios and differences can disagree: for 10.97 in E12, 12 is off by a factor of 1.094 and 10
    // by 1.097, so 12 is chosen although 10 is closer in ohms. An exact tie goes to `above`.
    const double ratioAbove = Ohms(series, above) / ohms;
    const double ratioBelow = ohms / Ohms(series, below);
    return ratioBelow < ratioAbove ? below : above;
}

std::optional<Series> SeriesOf(double ohms) {
    // The order of kSeries decides the answer when several series share a value: 2700 is in E12
    // and E24, and E12 is returned.
    for (const Series series : kSeries) {
        // Empty for a resistance that is not positive and finite, which therefore matches no
        // series. The slack below is relative: about 3.5e-6 ohm at 3480, so 3480.5 belongs to
        // none.
        const std::optional<StandardValue> nearest = NearestByRatio(series, ohms);
        // A value to six digits, as the parts list writes it, is the series' value.
        if (nearest && std::fabs(Ohms(series, *nearest) - ohms) <= ohms * 1e-9) return series;
    }
    return std::nullopt;
}

}  // namespace velmarq::designer
