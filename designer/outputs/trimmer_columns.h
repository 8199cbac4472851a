/*
 * Ties a sized Trimmer to its output fields through one constexpr table. Each row holds a field
 * name, a unit and a captureless lambda that reads one value, so the figures in the output come
 * from the struct with nothing computed here.
 */
#pragma once

#include <string_view>

#include "designer/outputs/output_columns.h"
#include "designer/tolerance/trimmer_sizing.h"

namespace velmarq::designer {

// The chain sized as parts (trimmer_sizing.h) as JSON ("Trimmer": {...}) and CSV
// ("trimmer_R4Ohms") carry it, each value declared once.
using TrimmerColumn = OutputColumn<Trimmer>;

// The unit is empty for the wiper positions and the board count. The last three rows read the
// nested `needs`, the others the Trimmer itself; the lambdas leave their index argument unnamed
// because no row depends on it.
inline constexpr TrimmerColumn kTrimmerColumns[] = {
    {"R4Ohms", "Ohms", [](const Trimmer& t, std::size_t) -> OutputValue { return t.r4Ohms; }},
    {"R9Ohms", "Ohms", [](const Trimmer& t, std::size_t) -> OutputValue { return t.r9Ohms; }},
    {"R8Ohms", "Ohms", [](const Trimmer& t, std::size_t) -> OutputValue { return t.r8Ohms; }},
    {"MarginLowPercent", "%",
     [](const Trimmer& t, std::size_t) -> OutputValue { return t.marginLowPercent; }},
    {"MarginHighPercent", "%",
     [](const Trimmer& t, std::size_t) -> OutputValue { return t.marginHighPercent; }},
    {"MillivoltsPerTurn", "mV",
     [](const Trimmer& t, std::size_t) -> OutputValue { return t.millivoltsPerTurn; }},
    {"HectopascalsPerTurn", "hPa",
     [](const Trimmer& t, std::size_t) -> OutputValue { return t.hectopascalsPerTurn; }},
    {"MillivoltsPerPercentOfTravel", "mV",
     [](const Trimmer& t, std::size_t) -> OutputValue { return t.millivoltsPerPercent; }},
    {"LowestWiper", "",
     [](const Trimmer& t, std::size_t) -> OutputValue { return t.needs.lowest; }},
    {"HighestWiper", "",
     [](const Trimmer& t, std::size_t) -> OutputValue { return t.needs.highest; }},
    {"BoardsLookedAt", "",
     [](const Trimmer& t, std::size_t) -> OutputValue { return t.needs.boards; }},
};

// Goes before a column's name, so LowestWiper becomes trimmer_LowestWiper.
inline constexpr std::string_view kTrimmerCsvPrefix = "trimmer_";

}  // namespace velmarq::designer
