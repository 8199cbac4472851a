#include "core/results_text.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "core/checked.h"

namespace velmarq {

namespace {

constexpr int kSignificantDigits = 15;
constexpr int kMostIntegerDigits = 309;  // DBL_MAX is about 1.8e308
constexpr int kMostPlaces = 8;           // the masks in use keep at most four

int PlacesOfMask(std::string_view mask) {
    const std::size_t point = mask.find('.');
    if (point == std::string_view::npos) return 0;
    int places = 0;
    for (char c : mask.substr(point + 1)) places += c == '#' ? 1 : 0;
    if (places > kMostPlaces) throw std::invalid_argument("FormatMasked keeps at most 8 places");
    return places;
}

// Appends the masked text of `value` with `places` kept places to `out`. Works in fixed buffers:
// the results box formats sixty numbers per Calculate.
void AppendMasked(std::string& out, double value, int places) {
    if (!std::isfinite(value)) throw std::invalid_argument("FormatMasked needs a finite value");

    // |value| as 15 significant digits d0.d1...d14 x 10^exponent ("d.dddddddddddddde+xx").
    char scientific[32];
    const auto written = std::to_chars(scientific, scientific + sizeof scientific, std::fabs(value),
                                       std::chars_format::scientific, kSignificantDigits - 1);
    char digits[kSignificantDigits];
    digits[0] = scientific[0];
    std::memcpy(digits + 1, scientific + 2, kSignificantDigits - 1);
    const char* e = scientific + 1 + kSignificantDigits;  // the 'e'
    int exponent = 0;
    for (const char* p = e + 2; p < written.ptr; ++p) exponent = exponent * 10 + (*p - '0');
    if (e[1] == '-') exponent = -exponent;

    // Digit for the power of ten `power`: 0 outside the 15 significant ones.
    const auto digitAt = [&](int power) {
        const int index = exponent - power;
        return index < 0 || index >= kSignificantDigits ? 0 : digits[index] - '0';
    };

    // Kept digits from the units place (or the highest) down to the last kept place, one spare
    // in front for a carry.
    char kept[1 + kMostIntegerDigits + kMostPlaces];
    const int highest = exponent > 0 ? exponent : 0;
    int length = 1;
    kept[0] = '0';
    for (int power = highest; power >= -places; --power) {
        kept[length++] = static_cast<char>('0' + digitAt(power));
    }
    // The decimal of 15 digits is rounded, not the double: halves go away from zero.
    if (digitAt(-places - 1) >= 5) {
        int i = length - 1;
        while (kept[i] == '9') kept[i--] = '0';
        ++kept[i];
    }

    const int integerEnd = length - places;
    int integerBegin = 0;
    while (integerBegin < integerEnd && kept[integerBegin] == '0') ++integerBegin;
    int fractionEnd = length;
    while (fractionEnd > integerEnd && kept[fractionEnd - 1] == '0') --fractionEnd;

    const bool roundsToZero = integerBegin == integerEnd && fractionEnd == integerEnd;
    if (std::signbit(value) && !roundsToZero) out += '-';
    out.append(kept + integerBegin, kept + integerEnd);
    out += '.';
    out.append(kept + integerEnd, kept + fractionEnd);
}

}  // namespace

std::string FormatMasked(double value, std::string_view mask) {
    std::string text;
    AppendMasked(text, value, PlacesOfMask(mask));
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
    text.reserve(320);
    for (const Line& line : lines) {
        if (!text.empty()) text += "\r\n";
        text += line.label;
        AppendMasked(text, line.value, PlacesOfMask(line.mask));
        text += line.unit;
    }
    return text;
}

}  // namespace velmarq
