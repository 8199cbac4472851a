#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmarq::designer {

// The one reading of a resistance typed by a user, wherever ohms are entered (--r3, a stock
// file, ...), in the notations engineers write on drawings and part bags:
//   3400   3.4e3   a plain decimal number of ohms
//   3.4k   1M      a multiplier after the number: R (ohms), k or K (kilohms), M (megohms)
//   3k4    4R7     the multiplier letter standing for the decimal point: 3.4 kilohm, 4.7 ohm;
//   R47            with nothing before it, 0.47 ohm
// optionally followed by the unit, "ohm", "ohms" or "Ω". Blanks around it are ignored. The value
// is the decimal number correctly rounded once (3k48 is 3.48e3, not 3.48 × 1000).
//
// No resistor in a parts drawer comes near a gigaohm, and far beyond it the model's output volts
// leave the range of a double: that is the most. Nor is any below a milliohm, where the leads and
// the joints are more than the part; far below it two parts in parallel, a product over a sum,
// underflow to no resistance at all (1e-170 // 1e-170 is 0): that is the least. Each is a power
// of ten, so that a message can give it as a user types it ("1e9", "1e-3").
inline constexpr int kMostOhmsPowerOfTen = 9;
inline constexpr double kMostOhms = [] {
    double ohms = 1;
    for (int i = 0; i < kMostOhmsPowerOfTen; ++i) ohms *= 10;  // exact
    return ohms;
}();
inline constexpr int kLeastOhmsPowerOfTen = -3;
inline constexpr double kLeastOhms = 1e-3;  // the double that "1e-3" reads as
static_assert(kLeastOhmsPowerOfTen == -3, "kLeastOhms is written out as 1e-3");

struct OhmsReading {
    std::optional<double> ohms;  // from kLeastOhms to kMostOhms
    std::string problem;         // without `ohms`: what is wrong, for "TEXT: problem"
};

OhmsReading ReadOhms(std::string_view text);

// A resistance written back as engineers write it on a parts list, its digits those of the
// shortest form that reads back to the same double: "4.7", "20.5", "6.04k", "200k", "4.42M".
// ReadOhms reads it back to the same value.
std::string OhmsWritten(double ohms);

}  // namespace velmarq::designer
