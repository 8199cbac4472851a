/*
 * Turns the typed temperatures and years into checked numbers, or throws a ServiceRangeError that
 * quotes the text and says what to type. Both temperature parsers go through CelsiusOf, which
 * reads one number, then judges what follows it, then its limits. ParseServiceRange first splits
 * at the colon and prepares the example that a refusal will suggest. ParseServiceYears does its
 * own parsing but shares the decimal comma hint and the form of the refusal.
 */
#include "designer/entries/service_range.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <string>

#include "core/shown_text.h"
#include "designer/text/number_text.h"
#include "designer/text/typed_text.h"

namespace velmarq::designer {

namespace {

constexpr std::string_view kDegree = "\xC2\xB0";  // the degree sign, UTF-8

// `option`'s `text` refused: what is wrong, the text shown escaped.
ServiceRangeError Refusal(std::string_view option, std::string_view text, std::string_view what) {
    // The message takes the form --years "-1": followed by the reason. The error is returned, not
    // thrown, so a caller must write the throw.
    std::string message(option);
    message += " \"";
    message += ShownText(text);
    message += "\": ";
    message += what;
    return ServiceRangeError(message);
}

// `text` in quotes, escaped, to begin a sentence about it.
std::string Quoted(std::string_view text) {
    std::string quoted = "\"";
    quoted += ShownText(text);
    quoted += '"';
    return quoted;
}

// The unit after a temperature's number, its degree sign dropped: "C", "f", "K", or as typed.
std::string_view UnitLetters(std::string_view unit) {
    // Blanks are trimmed before and after the prefix is dropped, so " °C" and " deg C" both end as
    // "C". A degree sign alone leaves an empty unit, which CelsiusOf takes as Celsius.
    unit = TrimmedBlanks(unit);
    if (unit.starts_with(kDegree)) unit.remove_prefix(kDegree.size());
    // Needs more than three characters, so a bare "deg" stays as it is and is refused as a unit.
    if (unit.size() > 3 && SameName(unit.substr(0, 3), "deg")) unit.remove_prefix(3);
    return TrimmedBlanks(unit);
}

double CelsiusOfFahrenheit(double fahrenheit) { return (fahrenheit - 32) * 5 / 9; }

// The sentence for a number written with a decimal comma ("0,5"), or nothing.
std::optional<std::string> DecimalComma(std::string_view number, std::string_view rest) {
    // Matches only a comma followed by digits up to the end: for "0,5" the number is "0" and the
    // rest ",5", which gives "write 0.5".
    if (!rest.starts_with(',') || rest.size() < 2 ||
        rest.find_first_not_of("0123456789", 1) != std::string_view::npos) {
        return std::nullopt;
    }
    std::string hint = "the decimal separator is a point: write ";
    hint += number;
    hint += '.';
    hint += rest.substr(1);
    return hint;
}

// One temperature of `option`'s `whole` text, `end` the part that holds it: a number in degrees
// Celsius from kLeastServiceCelsius to kMostServiceCelsius, "C" or "°C" after it optional.
double CelsiusOf(std::string_view option, std::string_view whole, std::string_view end,
                 std::string_view example) {
    // Quotes the whole option text, while `typed` below names the one end at fault, so in
    // "-20:80F" the user sees both.
    const auto problem = [&](const std::string& what) { return Refusal(option, whole, what); };
    std::string_view text = TrimmedBlanks(end);
    // std::from_chars takes a minus sign but no plus sign, so a leading plus is removed first.
    if (text.starts_with('+')) text.remove_prefix(1);
    double number = 0;
    const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    const std::string typed = Quoted(TrimmedBlanks(end));
    if (error == std::errc::result_out_of_range) {
        throw problem(typed + " is far outside " + Shortest(kLeastServiceCelsius) + " to " +
                      Shortest(kMostServiceCelsius) +
                      " degrees C, the temperatures a board is analysed at");
    }
    if (error != std::errc{}) {
        throw problem(typed + " is not a temperature: give degrees Celsius, such as " +
                      std::string(example));
    }
    const std::string_view digits = text.substr(0, static_cast<std::size_t>(stop - text.data()));
    const std::string_view rest = text.substr(digits.size());
    // Must come before the unit checks, or the ",5" of "0,5" would be refused as an unknown unit.
    if (const std::optional<std::string> comma = DecimalComma(digits, rest)) throw problem(*comma);
    const std::string_view unit = UnitLetters(rest);
    // std::from_chars also reads "inf" and "nan" as numbers. Stopping them here keeps them out of
    // the conversions shown in the next two messages.
    if (!std::isfinite(number)) {
        throw problem(typed + " is not a number of degrees: give degrees Celsius, such as " +
                      std::string(example));
    }
    // A Fahrenheit value is never converted silently: "77F" is refused, with (77 - 32) * 5 / 9 =
    // 25 shown as its Celsius equivalent.
    if (SameName(unit, "F")) {
        throw problem(typed + " is in degrees Fahrenheit (" +
                      Rounded(CelsiusOfFahrenheit(number), 4) +
                      " degrees C): give degrees Celsius, such as " + std::string(example));
    }
    if (SameName(unit, "K")) {
        throw problem(typed + " is in kelvin (" + Rounded(number - 273.15, 5) +
                      " degrees C): give degrees Celsius, such as " + std::string(example));
    }
    if (!unit.empty() && !SameName(unit, "C")) {
        throw problem(typed + " is not a temperature: give degrees Celsius (C or " +
                      std::string(kDegree) + "C after the number, or nothing), such as " +
                      std::string(example));
    }
    // Both limits are themselves accepted, so -100 and 200 pass.
    if (!(number >= kLeastServiceCelsius && number <= kMostServiceCelsius)) {
        throw problem(typed + " is outside " + Shortest(kLeastServiceCelsius) + " to " +
                      Shortest(kMostServiceCelsius) +
                      " degrees C, the temperatures a board is analysed at");
    }
    return number;
}

// The degrees Fahrenheit of an end typed in them ("32F", "104 °F"), or nothing.
std::optional<double> FahrenheitOf(std::string_view end) {
    // Reads the end as CelsiusOf does but returns nothing instead of throwing, because its result
    // only shapes the example; CelsiusOf still makes the refusal.
    std::string_view text = TrimmedBlanks(end);
    if (text.starts_with('+')) text.remove_prefix(1);
    double number = 0;
    const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc{} || !std::isfinite(number)) return std::nullopt;
    const std::string_view unit =
        UnitLetters(text.substr(static_cast<std::size_t>(stop - text.data())));
    if (!SameName(unit, "F")) return std::nullopt;
    return number;
}

}  // namespace

CelsiusRange ParseServiceRange(std::string_view text) {
    constexpr std::string_view kOption = "--temperature";
    constexpr std::string_view kExample = "-20:50";
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
        // A single temperature becomes a range whose two ends are equal.
        const double at = CelsiusOf(kOption, text, text, kExample);
        return {at, at};
    }
    // A second colon is refused here, before either end is read as a number.
    if (text.find(':', colon + 1) != std::string_view::npos) {
        throw Refusal(kOption, text, "give one range LO:HI, such as -20:50");
    }
    const std::string_view loText = TrimmedBlanks(text.substr(0, colon));
    const std::string_view hiText = TrimmedBlanks(text.substr(colon + 1));
    if (loText.empty() || hiText.empty()) {
        throw Refusal(kOption, text, "give both ends of the range, LO:HI, such as -20:50");
    }
    // A range typed in degrees Fahrenheit is refused with the same range in degrees Celsius.
    std::string example(kExample);
    // Both ends are tried before CelsiusOf runs, since it throws at the first Fahrenheit end. For
    // "32F:104F" the example becomes "0:40"; if only one end is in Fahrenheit, it stays "-20:50".
    const std::optional<double> loF = FahrenheitOf(loText);
    const std::optional<double> hiF = FahrenheitOf(hiText);
    if (loF && hiF) {
        example =
            Rounded(CelsiusOfFahrenheit(*loF), 4) + ":" + Rounded(CelsiusOfFahrenheit(*hiF), 4);
    }
    // Braced initializers are evaluated left to right, so when both ends are bad the low one is
    // reported.
    const CelsiusRange range{CelsiusOf(kOption, text, loText, example),
                             CelsiusOf(kOption, text, hiText, example)};
    // Equal ends pass. Reversed ends are not swapped but refused with the corrected order:
    // "50:-20" gets the suggestion "-20:50".
    if (range.lo > range.hi) {
        throw Refusal(
            kOption, text,
            "the low end " + Shortest(range.lo) + " is above the high end " + Shortest(range.hi) +
                "; give the colder end first: " + Shortest(range.hi) + ":" + Shortest(range.lo));
    }
    return range;
}

double ParseCalibrationCelsius(std::string_view text) {
    return CelsiusOf("--calibration-temperature", text, text, "25");
}

double ParseServiceYears(std::string_view text) {
    constexpr std::string_view kOption = "--years";
    const std::string_view value = TrimmedBlanks(text);
    double years = 0;
    const auto [stop, error] = std::from_chars(value.data(), value.data() + value.size(), years);
    const std::string range = "from 0 to " + Shortest(kMostServiceYears);
    // The number must fill the whole trimmed text, so "2 years" is refused. "inf" does fill it and
    // is caught by the finite check.
    if (error != std::errc{} || stop != value.data() + value.size() || !std::isfinite(years)) {
        const std::string_view rest =
            error == std::errc{} ? value.substr(static_cast<std::size_t>(stop - value.data()))
                                 : std::string_view{};
        // The split into digits and rest means something only when a number was read: "0,5" stops
        // at the comma and gets the hint, while "abc" goes straight to the general refusal.
        if (error == std::errc{}) {
            const std::string_view digits = value.substr(0, value.size() - rest.size());
            if (const std::optional<std::string> comma = DecimalComma(digits, rest)) {
                throw Refusal(kOption, text, *comma);
            }
        }
        throw Refusal(
            kOption, text,
            "give the years since the calibration as a number " + range + ", such as 2 (no unit)");
    }
    if (years < 0) {
        throw Refusal(kOption, text,
                      "the years since the calibration cannot be negative: give a number " + range +
                          ", such as 2");
    }
    // Exactly kMostServiceYears is still accepted, as is 0 by the check above.
    if (years > kMostServiceYears) {
        throw Refusal(kOption, text, "give the years since the calibration " + range);
    }
    return years;
}

}  // namespace velmarq::designer
