#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmarq::designer {

// Unit suffixes on the entries: elevation in ft (the default), m or km, barometric readings in
// inHg (the default), hPa, mbar or kPa, volts in V. A value with a unit of its own is converted to
// the window's unit here; the number itself is read by the window's own conversion (ParseEntry), so
// it has the same grammar and the same faults. The design then reads the converted value as its
// entry.
enum class EntryKind { Elevation, Reading, Volts };

struct EntryField {
    const char* label;  // the window's label, "LoBaro", as faults name it
    EntryKind kind;
    const char* option;  // the command-line option, "lo-baro"
    const char* column;  // the site list's column, "lo_baro"
};

// The five entries in the window's order.
extern const EntryField kEntryFields[5];

inline constexpr double kMetresPerFoot = 0.3048;
inline constexpr double kHectopascalPerInchOfMercury = 33.8639;

// The unit of the window's entry: "ft", "inHg" or "V".
std::string_view DefaultUnit(EntryKind kind);

// How many of `unit` make one of the default unit of `kind` (33.8639 for "hPa" of a reading, 1
// for the default unit itself); nothing for a name that is no unit of `kind`. Names as listed
// above, in that case.
std::optional<double> UnitsPerDefault(EntryKind kind, std::string_view unit);

// `typed` with a trailing unit name of `kind` taken off ("305 m" -> "305" and "m"); the unit is
// empty when there is none. Unit names are matched in any case and written as listed above.
struct UnitSplit {
    std::string_view number;
    std::string_view unit;
};
UnitSplit SplitUnit(std::string_view typed, EntryKind kind);

// The text of the entry that the design reads for `typed`: `typed` itself when it has no unit,
// its number when the unit is the default one, and otherwise the number converted to the default
// unit in its shortest round-trip form. Throws DesignFault (ConversionFailure, Overflow) for a
// number that ParseEntry does not take or that leaves the range of a double when converted.
std::string EntryTextFor(std::string_view typed, const EntryField& field);

// The unit in which `typed` was typed: its unit name, or the default unit when it has none.
std::string_view TypedUnit(std::string_view typed, EntryKind kind);

}  // namespace velmarq::designer
