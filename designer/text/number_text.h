#pragma once

#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <system_error>

#include "core/results_text.h"

namespace velmarq::designer {

// `part` of `whole` in percent, as the text and the data both give a share of boards: one
// formula, so that the text's 35.066 % and the data's 35.066 are the same number.
inline double PercentOf(std::uint64_t part, std::uint64_t whole) {
    return 100.0 * static_cast<double>(part) / static_cast<double>(whole);
}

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

// The shortest forms of the numbers written last, kept so that writing one again is a copy: a
// sweep writes many of the same numbers row after row (the entries that do not vary and what
// follows from them alone, each often twice in a row), and the shortest form of a double costs
// some twenty times the look-up. A writer keeps one for its whole run.
class ShortestForms {
  public:
    // Writes the shortest form of `value` at `at`, which has room for kShortestChars, and
    // returns how many characters it took.
    std::size_t Write(char* at, double value) {
        const auto bits = std::bit_cast<std::uint64_t>(value);
        Form& form = forms_[(bits * 0x9E3779B97F4A7C15) >> (64 - kSlotBits)];
        if (form.size == 0 || form.bits != bits) {
            form.bits = bits;
            form.size = static_cast<unsigned char>(
                std::to_chars(form.text, form.text + sizeof form.text, value).ptr - form.text);
        }
        std::memcpy(at, form.text, sizeof form.text);  // all of it: a copy of known size
        return form.size;
    }

    void Append(std::string& out, double value) {
        char text[kShortestChars];
        out.append(text, Write(text, value));
    }

  private:
    static constexpr int kSlotBits = 8;
    struct Form {
        std::uint64_t bits = 0;
        unsigned char size = 0;  // 0: no number here yet
        char text[24];           // the longest shortest form has 24 characters
    };
    Form forms_[1 << kSlotBits];
};

}  // namespace velmarq::designer
