#pragma once

#include <charconv>
#include <cstddef>
#include <string>

namespace velmarq::designer {

// Room for a double's shortest form: the longest, "-2.2250738585072014e-308", has 24 characters.
inline constexpr std::size_t kShortestChars = 32;

// Appends `value` in its shortest form that reads back to the same bits ("0.1", "1e-05",
// "3420.4751068"); every number that the designer writes for a script goes through here.
inline void AppendShortest(std::string& out, double value) {
    char buffer[kShortestChars];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, written.ptr);
}

inline std::string Shortest(double value) {
    std::string text;
    AppendShortest(text, value);
    return text;
}

}  // namespace velmarq::designer
