#include "results_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "checked.h"

namespace velmarq {

namespace {

constexpr int kSignificantDigits = 15;

int PlacesOfMask(std::string_view mask) {
    const std::size_t point = mask.find('.');
    if (point == std::string_view::npos) return 0;
    int places = 0;
    for (char c : mask.substr(point + 1)) places += c == '#' ? 1 : 0;
    return places;
}

// The magnitude of a value as 15 significant decimal digits and the power of ten of the first:
// |value| = d0.d1d2... x 10^exponent.
struct Decimal {
    std::string digits;
    int exponent = 0;
};

Decimal FifteenDigits(double magnitude) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude,
                                      std::chars_format::scientific, kSignificantDigits - 1);
    // The text is "d.dddddddddddddde[+-]xx".
    const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    const std::size_t e = text.find('e');
    Decimal decimal;
    decimal.digits.reserve(kSignificantDigits);
    for (char c : text.substr(0, e)) {
        if (c != '.') decimal.digits += c;
    }
    std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(),
                    decimal.exponent);
    return decimal;
}

// Rounds the decimal to `places` after the point, halves away from zero, and returns the
// digits from the units place down to the last kept place (at least the units digit).
std::string RoundToPlaces(const Decimal& decimal, int places) {
    // Digit for the power of ten `power`, 0 outside the 15 significant ones.
    const auto digitAt = [&](int power) {
        const int index = decimal.exponent - power;
        if (index < 0 || index >= static_cast<int>(decimal.digits.size())) return 0;
        return decimal.digits[static_cast<std::size_t>(index)] - '0';
    };
    const int highest = decimal.exponent > 0 ? decimal.exponent : 0;
    std::string kept;
    for (int power = highest; power >= -places; --power) {
        kept += static_cast<char>('0' + digitAt(power));
    }
    if (digitAt(-places - 1) >= 5) {
        std::size_t i = kept.size();
        while (i > 0 && kept[i - 1] == '9') kept[--i] = '0';
        if (i == 0) {
            kept.insert(kept.begin(), '1');
        } else {
            ++kept[i - 1];
        }
    }
    return kept;
}

}  // namespace

std::string FormatMasked(double value, std::string_view mask) {
    if (!std::isfinite(value)) throw std::invalid_argument("FormatMasked needs a finite value");
    const int places = PlacesOfMask(mask);
    const std::string kept = RoundToPlaces(FifteenDigits(std::fabs(value)), places);

    const std::size_t integerLength = kept.size() - static_cast<std::size_t>(places);
    std::string_view integer = std::string_view(kept).substr(0, integerLength);
    std::string_view fraction = std::string_view(kept).substr(integerLength);
    while (!integer.empty() && integer.front() == '0') integer.remove_prefix(1);
    while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);

    std::string text;
    if (std::signbit(value) && !(integer.empty() && fraction.empty())) text += '-';
    text += integer;
    text += '.';
    text += fraction;
    return text;
}

std::string BuildResultsText(const DesignState& s) {
    const double bias1 = Compute("Bias1", [&] { return Checked(s.Offset1) / s.Gain1; });
    const double bias2 = Compute("Bias2", [&] { return Checked(s.Offset2) / s.Gain2; });

    struct Line {
        std::string_view label;
        double value;
        std::string_view mask;
        std::string_view unit;
    };
    const Line lines[] = {
        {"R3 = ", s.R3Ohms, kOhmsMask, " Ohms"},
        {"R4 wiper to GND = ", s.R4WiperOhms, kOhmsMask, " Ohms"},
        {"LoVin = ", s.LoVin, kVoltsMask, " Volts"},
        {"HiVin = ", s.HiVin, kVoltsMask, " Volts"},
        {"Gain, 1st stage = ", s.Gain1, kFourPlacesMask, ""},
        {"Gain, 2nd stage = ", s.Gain2, kFourPlacesMask, ""},
        {"Overall Gain = ", s.OverallGain, kFourPlacesMask, ""},
        {"V3 (pin 3) = ", s.V3, kFourPlacesMask, " Volts"},
        {"Bias, 1st stage = ", bias1, kFourPlacesMask, " Volts"},
        {"Bias, 2nd stage = ", bias2, kFourPlacesMask, " Volts"},
    };

    std::string text;
    text.reserve(300);
    for (const Line& line : lines) {
        if (!text.empty()) text += "\r\n";
        text += line.label;
        text += FormatMasked(line.value, line.mask);
        text += line.unit;
    }
    return text;
}

}  // namespace velmarq
