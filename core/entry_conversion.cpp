#include "core/entry_conversion.h"

#include <charconv>
#include <optional>
#include <system_error>

namespace velmarq {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Checks that `number` (no sign, no blanks) is digits[.digits][e[sign]digits] with at least one
// mantissa digit. Returns the decimal order of magnitude of its leading nonzero digit, with the
// exponent saturated, or nothing when the syntax is wrong. The order only tells an overflow from
// an underflow, so saturation does no harm.
std::optional<long> DecimalOrder(std::string_view number) {
    constexpr long kSaturation = 1'000'000;
    std::size_t i = 0;
    long integerDigitsAfterLead = -1;  // digits from the first nonzero one, before the point
    long fractionLead = 0;             // position of the first nonzero digit after the point
    bool anyDigit = false;
    bool nonzero = false;
    for (; i < number.size() && IsDigit(number[i]); ++i) {
        anyDigit = true;
        if (nonzero || number[i] != '0') {
            nonzero = true;
            if (integerDigitsAfterLead < kSaturation) ++integerDigitsAfterLead;
        }
    }
    if (i < number.size() && number[i] == '.') {
        ++i;
        for (long position = 1; i < number.size() && IsDigit(number[i]); ++i, ++position) {
            anyDigit = true;
            if (!nonzero && number[i] != '0') {
                nonzero = true;
                fractionLead = position < kSaturation ? position : kSaturation;
            }
        }
    }
    if (!anyDigit) return std::nullopt;
    long exponent = 0;
    if (i < number.size() && (number[i] == 'e' || number[i] == 'E')) {
        ++i;
        bool negative = false;
        if (i < number.size() && (number[i] == '+' || number[i] == '-')) {
            negative = number[i] == '-';
            ++i;
        }
        if (i == number.size()) return std::nullopt;
        for (; i < number.size() && IsDigit(number[i]); ++i) {
            if (exponent < kSaturation) exponent = exponent * 10 + (number[i] - '0');
        }
        if (negative) exponent = -exponent;
    }
    if (i != number.size()) return std::nullopt;
    const long lead = integerDigitsAfterLead >= 0 ? integerDigitsAfterLead : -fractionLead;
    return lead + exponent;
}

}  // namespace

ConvertedEntry ConvertEntry(std::string_view text) {
    std::string_view number = TrimmedBlanks(text);
    bool negative = false;
    if (!number.empty() && (number.front() == '+' || number.front() == '-')) {
        negative = number.front() == '-';
        number.remove_prefix(1);
    }
    // Checking the grammar first keeps out what from_chars would take but is no plain decimal:
    // "inf", "nan", a second sign, and prefixes it would parse partly, such as "0x10".
    const std::optional<long> order = DecimalOrder(number);
    if (!order) return {0, FaultKind::ConversionFailure};

    double magnitude = 0.0;
    const auto [end, error] =
        std::from_chars(number.data(), number.data() + number.size(), magnitude);
    if (error == std::errc::result_out_of_range) {
        // from_chars says this for both ends of the range and leaves the value alone.
        if (*order > 0) return {0, FaultKind::Overflow};
        magnitude = 0.0;  // below the smallest subnormal: the nearest double is zero
    } else if (error != std::errc{} || end != number.data() + number.size()) {
        return {0, FaultKind::ConversionFailure};
    }
    return {negative ? -magnitude : magnitude, std::nullopt};
}

double ParseEntry(std::string_view text, std::string_view label) {
    const ConvertedEntry converted = ConvertEntry(text);
    if (converted.fault) throw DesignFault::InEntry(*converted.fault, label, text);
    return converted.value;
}

std::string_view TrimmedBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace velmarq
