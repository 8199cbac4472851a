#include "core/results_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "core/checked.h"

namespace velmarq {

namespace {

constexpr int kSignificantDigits = 15;
constexpr int kMostIntegerDigits = 309;  // DBL_MAX is about 1.8e308
constexpr int kMostPlaces = 8;           // the masks in use keep at most four

constexpr int PlacesOfMask(std::string_view mask) {
    const std::size_t point = mask.find('.');
    if (point == std::string_view::npos) return 0;
    int places = 0;
    for (char c : mask.substr(point + 1)) places += c == '#' ? 1 : 0;
    if (places > kMostPlaces) throw std::invalid_argument("FormatMasked keeps at most 8 places");
    return places;
}

constexpr double kPowersOfTen[kMostPlaces + 1] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};

// Below this, |value| x 10^places splits exactly into its whole part and fraction, and the margin
// of KeptByDouble stays under 1/4.
constexpr double kMostScaled = 0x1p44;

// The kept digits of |value| as one integer (1264 for 1263.72 with no places, 47343 for 4.73427
// with four), when plain double arithmetic settles them; nothing near a half or beyond
// kMostScaled, where only the decimal of 15 digits can. Writing those digits costs twice the rest
// of a result line, and a sweep's JSON has ten lines a row; nearly every value lies far enough
// from a half that the double alone decides.
//
// Why this gives what the 15 digits give: write a = |value|, D for a to 15 significant digits and
// T = D x 10^places; the kept digits are floor(T + 1/2). With 10^e <= a < 10^(e+1), D is the
// nearest of the decimals of 15 digits, 10^(e-14) apart, so |D - a| <= 10^(e-14) / 2
// <= 0.5e-14 a. The product y = a x 10^places is rounded once (10^places is exact), by at most
// 2^-53 of the exact product. So |T - y| < 0.52e-14 y < 2^-47 y = margin / 2. With y = n + f, n
// whole and 0 <= f < 1 (both exact below 2^52): f < 1/2 - margin puts T within (n - 1/2, n + 1/2),
// and f > 1/2 + margin within (n + 1/2, n + 3/2), as margin < 1/4. f - 1/2 is exact wherever it
// lies within 1/4 of 0 (f is then within a factor 2 of 1/2), which is all the test needs; there
// y >= 1/4, so y and margin are normal and exact.
std::optional<std::uint64_t> KeptByDouble(double magnitude, int places) {
    const double scaled = magnitude * kPowersOfTen[places];
    if (!(scaled < kMostScaled)) return std::nullopt;
    const double whole = std::floor(scaled);
    const double fromHalf = (scaled - whole) - 0.5;
    const double margin = scaled * 0x1p-46;
    const auto kept = static_cast<std::uint64_t>(whole);
    if (fromHalf < -margin) return kept;
    if (fromHalf > margin) return kept + 1;
    return std::nullopt;
}

// Kept digits from the units place (or the highest) down to the last kept place, one spare in
// front for a carry: the digits of the masked text before its point is placed.
struct KeptDigits {
    char digits[1 + kMostIntegerDigits + kMostPlaces];
    int length = 0;
};

// The kept digits of `kept`, with a units digit of 0 in front of the places below 1 (no spare is
// needed: the rounding is done).
void KeepWhole(KeptDigits& out, std::uint64_t kept, int places) {
    char text[20];  // the digits of any 64-bit number
    const int size = static_cast<int>(std::to_chars(text, text + sizeof text, kept).ptr - text);
    const int zeros = places + 1 - size;
    out.length = 0;
    for (int i = 0; i < zeros; ++i) out.digits[out.length++] = '0';
    std::memcpy(out.digits + out.length, text, static_cast<std::size_t>(size));
    out.length += size;
}

// The kept digits from |value| written to 15 significant digits, that decimal rounded halves
// away from zero.
void KeepFromDecimal(KeptDigits& out, double magnitude, int places) {
    // |value| as 15 significant digits d0.d1...d14 x 10^exponent ("d.dddddddddddddde+xx").
    char scientific[32];
    const auto written = std::to_chars(scientific, scientific + sizeof scientific, magnitude,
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

    char* kept = out.digits;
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
    out.length = length;
}

// Appends the masked text of `value` with `places` kept places to `out`. Works in fixed buffers:
// the results box formats sixty numbers per Calculate, and a sweep's JSON ten per row.
void AppendMasked(std::string& out, double value, int places) {
    if (!std::isfinite(value)) throw std::invalid_argument("FormatMasked needs a finite value");

    KeptDigits kept;
    const double magnitude = std::fabs(value);
    if (const std::optional<std::uint64_t> whole = KeptByDouble(magnitude, places)) {
        KeepWhole(kept, *whole, places);
    } else {
        KeepFromDecimal(kept, magnitude, places);
    }

    const int integerEnd = kept.length - places;
    int integerBegin = 0;
    while (integerBegin < integerEnd && kept.digits[integerBegin] == '0') ++integerBegin;
    int fractionEnd = kept.length;
    while (fractionEnd > integerEnd && kept.digits[fractionEnd - 1] == '0') --fractionEnd;

    const bool roundsToZero = integerBegin == integerEnd && fractionEnd == integerEnd;
    if (std::signbit(value) && !roundsToZero) out += '-';
    out.append(kept.digits + integerBegin, kept.digits + integerEnd);
    out += '.';
    out.append(kept.digits + integerEnd, kept.digits + fractionEnd);
}

}  // namespace

std::string FormatMasked(double value, std::string_view mask) {
    std::string text;
    AppendMasked(text, value, PlacesOfMask(mask));
    return text;
}

std::string BuildResultsText(const DesignState& s) {
    std::string text;
    text.reserve(320);
    AppendResultsText(text, s);
    return text;
}

void AppendResultsText(std::string& text, const DesignState& s) {
    const double bias1 = Compute("Bias1", [&] { return Checked(s.Offset1) / s.Gain1; });
    const double bias2 = Compute("Bias2", [&] { return Checked(s.Offset2) / s.Gain2; });

    struct Line {
        std::string_view label;
        double value;
        int places;
        std::string_view unit;
    };
    constexpr int kOhms = PlacesOfMask(kOhmsMask);
    constexpr int kVolts = PlacesOfMask(kVoltsMask);
    constexpr int kFour = PlacesOfMask(kFourPlacesMask);
    const Line lines[] = {
        {"R3 = ", s.R3Ohms, kOhms, " Ohms"},
        {"R4 wiper to GND = ", s.R4WiperOhms, kOhms, " Ohms"},
        {"LoVin = ", s.LoVin, kVolts, " Volts"},
        {"HiVin = ", s.HiVin, kVolts, " Volts"},
        {"Gain, 1st stage = ", s.Gain1, kFour, ""},
        {"Gain, 2nd stage = ", s.Gain2, kFour, ""},
        {"Overall Gain = ", s.OverallGain, kFour, ""},
        {"V3 (pin 3) = ", s.V3, kFour, " Volts"},
        {"Bias, 1st stage = ", bias1, kFour, " Volts"},
        {"Bias, 2nd stage = ", bias2, kFour, " Volts"},
    };

    const std::size_t start = text.size();
    for (const Line& line : lines) {
        if (text.size() != start) text += "\r\n";
        text += line.label;
        AppendMasked(text, line.value, line.places);
        text += line.unit;
    }
}

}  // namespace velmarq
