#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/entry_texts.h"

namespace velmarq::designer {

// Unit suffixes on the entries: elevation in ft (the window's unit), m or km, barometric readings
// in inHg (the window's), hPa, mbar or kPa, volts in V. A value with a unit of its own is converted
// to the window's unit here; the number itself is read by the window's own conversion (ParseEntry),
// so it has the same grammar and the same faults. The design then reads the converted value as its
// entry. The entries themselves, their labels and their window units are core's kEntryFields.

inline constexpr double kMetresPerFoot = 0.3048;
inline constexpr double kHectopascalPerInchOfMercury = 33.8639;

// The command-line option of an entry, from its label: "LoBaro" -> "lo-baro".
std::string OptionName(const EntryField& field);
// The site list's column of an entry, from its label: "LoBaro" -> "lo_baro".
std::string SiteListColumn(const EntryField& field);

// The window's units of the quantities an entry may hold, as EntryField::unit names them.
inline constexpr std::string_view kFeet = "ft";
inline constexpr std::string_view kInchesOfMercury = "inHg";

// How many of `unit` make one of `windowUnit` (33.8639 "hPa" to one "inHg", 1 for the window's
// unit itself); nothing for a name that is no unit of that quantity. Names as listed above, in
// that case.
std::optional<double> UnitsPerWindowUnit(std::string_view windowUnit, std::string_view unit);

// The unit that `typed` carries, or `windowUnit` when it carries none.
std::string_view TypedUnit(std::string_view typed, std::string_view windowUnit);

// `typed` with a trailing unit name of `field`'s quantity taken off ("305 m" -> "305" and "m");
// the unit is empty when there is none. Unit names are matched in any case and written as listed
// above.
struct UnitSplit {
    std::string_view number;
    std::string_view unit;
};
UnitSplit SplitUnit(std::string_view typed, const EntryField& field);

// The text of the entry that the design reads for `typed`: `typed` itself when it has no unit,
// its number when the unit is the window's, and otherwise the number converted to the window's
// unit in its shortest round-trip form. Throws DesignFault (ConversionFailure, Overflow) for a
// number that ParseEntry does not take or that leaves the range of a double when converted.
std::string EntryTextFor(std::string_view typed, const EntryField& field);
// The same into `read` (not `typed`'s own text), whose room is kept: a sweep's row then makes its
// texts without allocating. `read` is left as it was when it throws.
void EntryTextFor(std::string_view typed, const EntryField& field, std::string& read);

// The two systems of units that the outputs give the entries in: the window's (ft, inHg) and the
// metric one (m, hPa). The volts are the same in both.
enum class UnitSystem { Us, Metric };
std::optional<UnitSystem> UnitSystemFromName(std::string_view name);  // "us", "metric"

// The metric unit of the quantity whose window unit is `windowUnit`: "m" for "ft", "hPa" for
// "inHg"; nothing for "V", which both systems share.
std::optional<std::string_view> MetricUnitOf(std::string_view windowUnit);

// The system the entries of `typed` are typed in: metric when one of them carries a metric unit
// and none a US one, the window's otherwise (no unit at all, or both systems).
UnitSystem SystemOfEntries(const EntryTexts& typed);
// The system of a unit of `field`'s quantity as SplitUnit gives it; nothing for no unit or "V".
std::optional<UnitSystem> SystemOfUnit(const EntryField& field, std::string_view unit);

// An entry's value in its quantity's metric unit (MetricUnitOf), from what was typed and the
// value the design read in the window's unit: the number typed, scaled, where it was typed in a
// metric unit, so that "1200 m" stays 1200 and "1.2 km" is 1200; else `windowValue` converted.
double MetricValue(std::string_view typed, const EntryField& field, double windowValue);

// The unit of `field`'s quantity that `name` names in any case ("HPA" -> "hPa"), as written above;
// nothing for a name that is none.
std::optional<std::string_view> UnitNamed(const EntryField& field, std::string_view name);

// For an entry written with a decimal comma ("0,5", "1013,2 hPa"), the sentence that says how to
// write it ("The decimal separator is a point: write 0.5."); empty for any other text.
std::string DecimalCommaHint(std::string_view typed, const EntryField& field);

}  // namespace velmarq::designer
