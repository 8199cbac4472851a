#include "designer/entries/ohms_text.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "designer/text/typed_text.h"

namespace velmarq::designer {

namespace {

// Longer than any resistance written out; it keeps the exponent arithmetic below in range.
constexpr std::size_t kLongestOhmsText = 100;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The text without a trailing unit: "ohms", "ohm", the Greek capital omega or the ohm sign.
std::string_view WithoutUnit(std::string_view text) {
    for (const std::string_view unit : {"ohms", "ohm", "\u03a9", "\u2126"}) {
        if (EndsWithSameName(text, unit))
            return TrimmedBlanks(text.substr(0, text.size() - unit.size()));
    }
    return text;
}

// The power of ten of a multiplier letter, or nothing for a letter that is none.
std::optional<int> MultiplierExponent(char c) {
    switch (c) {
        case 'R':
        case 'r':
            return 0;
        case 'k':
        case 'K':
            return 3;
        case 'M':
            return 6;
        default:
            return std::nullopt;
    }
}

// Why the character `c` cannot stand where it stands.
std::string Unexpected(char c) {
    if (c == ',') return "write the decimal point as '.' (3.4k) or as the letter (3k4)";
    if (c == 'm') return "m would be milliohms; write M for megohms (1M)";
    if (c == '.') return "more than one decimal point";
    if (IsBlank(c)) return "a blank inside the number; write 4.7k";
    if (c == '-' || c == '+')
        return "a sign belongs before the number, and a resistance is positive";
    if (MultiplierExponent(c)) return "more than one multiplier letter";
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
        return std::string("'") + c + "' is no multiplier; write R, k or M";
    }
    return "not a resistance";
}

OhmsReading Fails(std::string problem) { return {std::nullopt, std::move(problem)}; }

OhmsReading TooMany() {
    return Fails("more than 1e" + std::to_string(kMostOhmsPowerOfTen) +
                 " ohms, the most a part can have");
}

OhmsReading TooFew() {
    return Fails("less than 1e" + std::to_string(kLeastOhmsPowerOfTen) +
                 " ohms, the least a part can have");
}

}  // namespace

OhmsReading ReadOhms(std::string_view text) {
    // Written by hand: no parser of the libraries at hand knows the letter as a decimal point.
    std::string_view rest = TrimmedBlanks(text);
    if (rest.size() > kLongestOhmsText) return Fails("too long for a resistance");
    rest = WithoutUnit(rest);
    if (rest.empty()) return Fails("no value in ohms");
    if (rest.front() == '-') return Fails("a resistance is positive");
    if (rest.front() == '+') rest.remove_prefix(1);

    std::size_t i = 0;
    const auto digits = [&] {
        const std::size_t from = i;
        while (i < rest.size() && IsDigit(rest[i])) ++i;
        return rest.substr(from, i - from);
    };
    const std::string_view whole = digits();
    std::string_view fraction;
    bool point = false;
    if (i < rest.size() && rest[i] == '.') {
        point = true;
        ++i;
        fraction = digits();
    }
    long exponent = 0;
    bool anExponent = false;
    if (i < rest.size() && (rest[i] == 'e' || rest[i] == 'E') &&
        !(whole.empty() && fraction.empty())) {
        anExponent = true;
        ++i;
        bool negative = false;
        if (i < rest.size() && (rest[i] == '+' || rest[i] == '-')) negative = rest[i++] == '-';
        const std::string_view power = digits();
        if (power.empty()) return Fails("the exponent has no digits");
        for (const char c : power) {
            if (exponent < 1'000'000) exponent = exponent * 10 + (c - '0');
        }
        if (negative) exponent = -exponent;
    }
    if (i < rest.size()) {
        if (const std::optional<int> multiplier = MultiplierExponent(rest[i])) {
            if (anExponent)
                return Fails("an exponent and a multiplier letter both; write 3.4e3 or 3.4k");
            exponent += *multiplier;
            ++i;
            if (i < rest.size() && IsDigit(rest[i])) {
                if (point || anExponent) {
                    return Fails("a decimal point and a letter for it both; write 3.4k or 3k4");
                }
                fraction = digits();
            }
        }
    }
    if (i < rest.size()) return Fails(Unexpected(rest[i]));
    if (whole.empty() && fraction.empty()) return Fails("no digits");

    std::string decimal(whole.empty() ? "0" : whole);
    decimal += '.';
    decimal += fraction;
    decimal += 'e';
    decimal += std::to_string(exponent);
    double ohms = 0;
    const auto [end, error] =
        std::from_chars(decimal.data(), decimal.data() + decimal.size(), ohms);
    if (error == std::errc::result_out_of_range) {
        // Both ends of the doubles: a huge power of ten, or one so small that it rounds to zero;
        // the digits are not all zero (0e-999 reads as 0).
        return exponent > 0 ? TooMany() : TooFew();
    }
    if (error != std::errc{} || end != decimal.data() + decimal.size()) {
        return Fails("not a resistance");
    }
    if (!(ohms > 0)) return Fails("a resistance must be more than 0 ohms");
    if (ohms > kMostOhms) return TooMany();
    if (ohms < kLeastOhms) return TooFew();
    return {ohms, {}};
}

std::string OhmsWritten(double ohms) {
    // The shortest digits and their power of ten, "6.04e+03"; the point is then moved in the
    // text, so that no division rounds the value shown.
    char buffer[32];
    const auto written =
        std::to_chars(buffer, buffer + sizeof buffer, ohms, std::chars_format::scientific);
    const std::string_view text(buffer, static_cast<std::size_t>(written.ptr - buffer));
    const std::size_t e = text.find('e');
    int power = 0;
    std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(),
                    power);
    if (!(ohms >= 1e3) || !std::isfinite(ohms) || power > 9) {
        char shortest[32];
        return {shortest, std::to_chars(shortest, shortest + sizeof shortest, ohms).ptr};
    }
    const int unitPower = power >= 6 ? 6 : 3;
    std::string digits;  // without the point
    for (const char c : text.substr(0, e)) {
        if (c != '.') digits += c;
    }
    const std::size_t whole = static_cast<std::size_t>(power - unitPower) + 1;  // 1 to 3
    if (digits.size() < whole) digits.append(whole - digits.size(), '0');
    std::string result = digits.substr(0, whole);
    if (digits.size() > whole) result += '.' + digits.substr(whole);
    result += unitPower == 6 ? 'M' : 'k';
    return result;
}

}  // namespace velmarq::designer
