#pragma once

#include <optional>
#include <string_view>

#include "designer/error_units.h"
#include "designer/r3_search.h"

namespace velmarq::designer {

// The numbers of one R3 option that the JSON (each item of "R3Options") and the CSV (the best
// option's, in columns named "best_" and these names) carry, each declared once: its name and
// how it is read from the option and its design's error scale. A figure that needs the wiper is
// nothing for an option that no wiper trims. The parts, the connection and whether the wiper
// trims the option are not numbers and stand beside these in each writer.
struct R3OptionNumber {
    std::string_view name;
    std::optional<double> (*read)(const R3Option& option, const ErrorScale& scale);
};

namespace option_numbers {

template <double Trim::*ErrorMillivolts, double ErrorFigures::*Unit>
std::optional<double> Error(const R3Option& option, const ErrorScale& scale) {
    if (!option.Trimmable()) return std::nullopt;
    return scale.Of(option.trim.*ErrorMillivolts).*Unit;
}

}  // namespace option_numbers

inline constexpr R3OptionNumber kR3OptionNumbers[] = {
    {"Ohms",
     [](const R3Option& option, const ErrorScale&) -> std::optional<double> {
         return option.trim.r3Ohms;
     }},
    {"LoErrorMillivolts",
     option_numbers::Error<&Trim::loErrorMillivolts, &ErrorFigures::millivolts>},
    {"HiErrorMillivolts",
     option_numbers::Error<&Trim::hiErrorMillivolts, &ErrorFigures::millivolts>},
    {"LoErrorHectopascals",
     option_numbers::Error<&Trim::loErrorMillivolts, &ErrorFigures::hectopascals>},
    {"HiErrorHectopascals",
     option_numbers::Error<&Trim::hiErrorMillivolts, &ErrorFigures::hectopascals>},
    {"LoErrorPercentOfSpan",
     option_numbers::Error<&Trim::loErrorMillivolts, &ErrorFigures::percentOfSpan>},
    {"HiErrorPercentOfSpan",
     option_numbers::Error<&Trim::hiErrorMillivolts, &ErrorFigures::percentOfSpan>},
};

}  // namespace velmarq::designer
