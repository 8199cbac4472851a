#pragma once

#include <stdexcept>
#include <string_view>

namespace velmarq::designer {

// The values of --temperature, --calibration-temperature and --years as typed: where and how
// long the board serves after its calibration, read leniently (blanks around a number, a unit of
// degrees Celsius after it) and refused with what is wrong and what to type instead.

// The temperatures a board is analysed at, degrees Celsius, and the years after its calibration.
inline constexpr double kLeastServiceCelsius = -100;
inline constexpr double kMostServiceCelsius = 200;
inline constexpr double kMostServiceYears = 100;

// A value that cannot be taken: the option, the text as typed (escaped), what is wrong and what
// is accepted, for the user.
class ServiceRangeError : public std::invalid_argument {
    using std::invalid_argument::invalid_argument;
};

// "-20:50", "-20 C:50 °C", or one temperature "25" for both ends: LO not above HI.
struct CelsiusRange {
    double lo = 0;
    double hi = 0;
};
CelsiusRange ParseServiceRange(std::string_view text);

// "25", "25 C", "25°C".
double ParseCalibrationCelsius(std::string_view text);

// "2", "0.5": from 0 to kMostServiceYears.
double ParseServiceYears(std::string_view text);

}  // namespace velmarq::designer
