#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "designer/entries/error_units.h"

// The figures as every page of the design sheet writes them.
namespace velmarq::designer {

inline constexpr const char* kSheetNone = "–";
// An error's places on the page, the same in every section.
inline constexpr int kSheetMillivoltPlaces = 3;
inline constexpr int kSheetHectopascalPlaces = 2;

// Appends "-437.949 to +535.212" in mV, then the same range in hPa, each the lower first
// whichever way the unit runs.
void AppendRanges(std::vector<std::string>& row, const ErrorScale& scale, double fromMillivolts,
                  double toMillivolts);

// "96.6 % (96.5–96.7 %) of boards within ±0.5 hPa": a yield with its 95 % interval.
std::string YieldText(std::uint64_t within, std::uint64_t boards, const std::string& limit);

}  // namespace velmarq::designer
