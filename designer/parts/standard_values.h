#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace velmarq::designer {

// The IEC 60063 preferred-number series of resistor values, and the choice of the standard value
// nearest to a computed resistance. Knows nothing of the circuit: the candidates' figures are
// board_model.h's business.
enum class Series { E12, E24, E48, E96, E192 };

inline constexpr Series kSeries[] = {Series::E12, Series::E24, Series::E48, Series::E96,
                                     Series::E192};

std::string_view SeriesName(Series series);  // "E96"
// The series named `name` ("E96", "e96"), or nothing.
std::optional<Series> SeriesFromName(std::string_view name);
// The tolerance that goes with the series, as a fraction: E12 0.10 ... E192 0.005.
double SeriesTolerance(Series series);

// The values of one decade as whole numbers of significant digits: 10 ... 82 for E12 (two
// digits), 100 ... 988 for E192 (three digits).
std::span<const int> SeriesMantissas(Series series);

// One value of a series: its mantissa times ten to `exponent`, e.g. 976e-2 = 9.76 ohm.
struct StandardValue {
    int index = 0;     // into SeriesMantissas
    int exponent = 0;  // the power of ten of the mantissa's last digit
};

double Ohms(Series series, StandardValue value);
StandardValue NextAbove(Series series, StandardValue value);
StandardValue NextBelow(Series series, StandardValue value);

// The value of `series` nearest to `ohms` by ratio (the smaller of value/ohms and ohms/value),
// for a finite positive `ohms`; nothing otherwise.
std::optional<StandardValue> NearestByRatio(Series series, double ohms);

// The first series of kSeries (the coarsest) that has `ohms` as one of its values, or nothing:
// 2700 is E12's, 3480 E96's.
std::optional<Series> SeriesOf(double ohms);

}  // namespace velmarq::designer
