#pragma once

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

#include "core/results_text.h"

namespace velmarq::designer {

// Appends `value` in its shortest form that reads back to the same bits ("0.1", "1e-05",
// "3420.4751068"); every number that the designer writes for a script goes through here.
inline void AppendShortest(std::string& out, double value) {
    char buffer[32];  // the longest shortest form, "-2.2250738585072014e-308", has 24
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, written.ptr);
}

inline std::string Shortest(double value) {
    std::string text;
    AppendShortest(text, value);
    return text;
}

// `value` with `places` decimals, '.' on every locale, never "-0.000": a figure of the
// standard-value block or the design sheet.
inline std::string Fixed(double value, int places) {
    // Room for the largest double: a sign, 309 integer digits, the point and the places.
    char buffer[320];
    const auto written =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, places);
    if (written.ec != std::errc{}) return Shortest(value);
    std::string text(buffer, written.ptr);
    if (text.find_first_not_of("-0.") == std::string::npos && text.front() == '-') {
        text.erase(0, 1);
    }
    return text;
}

// The same with a sign, "+" for a figure that is not zero at these places.
inline std::string Signed(double value, int places) {
    std::string text = Fixed(value, places);
    return text.front() == '-' || text.find_first_not_of("0.") == std::string::npos ? text
                                                                                    : "+" + text;
}

// Beyond this magnitude a figure for a person is given in its shortest form ("1e+300"), not in
// hundreds of digits.
inline constexpr double kMostFixedMagnitude = 1e12;

// `value` with `places` decimals as Fixed, or in its shortest form beyond kMostFixedMagnitude.
inline std::string Readable(double value, int places) {
    return std::fabs(value) < kMostFixedMagnitude ? Fixed(value, places) : Shortest(value);
}

// `value` to `significant` digits, for a person rather than a script: "1655" for
// 1655.0000000000002, "5429.79", "28.0535"; trailing zeros dropped, an exponent only where the
// digits would not show the size (1e+07). Never "-0".
inline std::string Rounded(double value, int significant = 6) {
    char buffer[32];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value,
                                       std::chars_format::general, significant);
    std::string text(buffer, written.ptr);
    if (text == "-0") text = "0";
    return text;
}

// Ohms as the results box shows them, in whole ohms with the point ("3420. Ohms"); a value that
// rounds to no whole ohm, which the box would show as ".", in its shortest form ("0.4 Ohms").
// The value must be finite.
inline std::string OhmsText(double ohms) {
    std::string text = FormatMasked(ohms, kOhmsMask);
    if (text == ".") text = Shortest(ohms);
    return text + " Ohms";
}

}  // namespace velmarq::designer
