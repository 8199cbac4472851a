#pragma once

#include <charconv>
#include <string>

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

// Ohms as the results box shows them, in whole ohms with the point ("3420. Ohms"); a value that
// rounds to no whole ohm, which the box would show as ".", in its shortest form ("0.4 Ohms").
// The value must be finite.
inline std::string OhmsText(double ohms) {
    std::string text = FormatMasked(ohms, kOhmsMask);
    if (text == ".") text = Shortest(ohms);
    return text + " Ohms";
}

}  // namespace velmarq::designer
