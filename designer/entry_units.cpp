/*
 * Takes unit names off the end of entry texts and converts the numbers to the default unit of
 * their kind. FindUnit does the matching against kUnits; SplitUnit and EntryTextFor call it, and
 * TypedUnit goes through SplitUnit. The number that SplitUnit returns is a view into the typed
 * text, which must outlive it.
 */
#include "designer/entry_units.h"

#include <cmath>

#include "core/design_state.h"
#include "core/entry_conversion.h"
#include "core/fault.h"
#include "designer/number_text.h"

namespace velmarq::designer {

const EntryField kEntryFields[5] = {
    {kElevationLabel, EntryKind::Elevation, "elevation", "elevation"},
    {kLoBaroLabel, EntryKind::Reading, "lo-baro", "lo_baro"},
    {kHiBaroLabel, EntryKind::Reading, "hi-baro", "hi_baro"},
    {kLoVoltLabel, EntryKind::Volts, "lo-volt", "lo_volt"},
    {kHiVoltLabel, EntryKind::Volts, "hi-volt", "hi_volt"},
};

namespace {

struct Unit {
    EntryKind kind;
    std::string_view name;
    double toDefault;  // the default unit's value is the typed value divided by this
};

// The default unit must come first within its kind, because DefaultUnit returns the first match.
// Divisors say how many of the unit make one default unit: 3 km is 3 / 0.0003048, about 9842.5 ft.
constexpr Unit kUnits[] = {
    {EntryKind::Elevation, "ft", 1},
    {EntryKind::Elevation, "m", kMetresPerFoot},
    {EntryKind::Elevation, "km", kMetresPerFoot / 1000},
    {EntryKind::Reading, "inHg", 1},
    {EntryKind::Reading, "hPa", kHectopascalPerInchOfMercury},
    {EntryKind::Reading, "mbar", kHectopascalPerInchOfMercury},
    {EntryKind::Reading, "kPa", kHectopascalPerInchOfMercury / 10},
    {EntryKind::Volts, "V", 1},
};

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Folds ASCII letters only, whatever the locale.
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

const Unit* FindUnit(std::string_view typed, EntryKind kind, std::string_view& number) {
    std::string_view text = typed;
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    for (const Unit& unit : kUnits) {
        // At least one character must precede the name, so "m" alone has no unit. The size check
        // also keeps the substr below from starting before the text.
        if (unit.kind != kind || text.size() <= unit.name.size()) continue;
        const std::string_view tail = text.substr(text.size() - unit.name.size());
        if (!EqualIgnoringCase(tail, unit.name)) continue;
        // "5e" + "m" is no number with a unit: the number must end in a digit or a point.
        std::string_view head = text.substr(0, text.size() - unit.name.size());
        while (!head.empty() && IsBlank(head.back())) head.remove_suffix(1);
        if (head.empty()) continue;
        // This also tells "km" from "m", which is listed earlier: for "5 km" the "m" matches
        // first, but leaves "5 k", which ends in no digit, so the search goes on to "km".
        const char last = head.back();
        if ((last < '0' || last > '9') && last != '.') continue;
        // Set only on a match; otherwise the caller's view is left untouched.
        number = head;
        return &unit;
    }
    return nullptr;
}

}  // namespace

std::string_view DefaultUnit(EntryKind kind) {
    for (const Unit& unit : kUnits) {
        if (unit.kind == kind) return unit.name;
    }
    return {};
}

std::optional<double> UnitsPerDefault(EntryKind kind, std::string_view unit) {
    for (const Unit& known : kUnits) {
        if (known.kind == kind && known.name == unit) return known.toDefault;
    }
    return std::nullopt;
}

std::string_view TypedUnit(std::string_view typed, EntryKind kind) {
    const std::string_view unit = SplitUnit(typed, kind).unit;
    return unit.empty() ? DefaultUnit(kind) : unit;
}

UnitSplit SplitUnit(std::string_view typed, EntryKind kind) {
    std::string_view number;
    if (const Unit* unit = FindUnit(typed, kind, number)) return {number, unit->name};
    return {typed, {}};
}

std::string EntryTextFor(std::string_view typed, const EntryField& field) {
    std::string_view number;
    const Unit* unit = FindUnit(typed, field.kind, number);
    if (unit == nullptr) return std::string(typed);
    // The number's text is passed on as typed and not parsed here, so a malformed one raises no
    // fault at this point.
    if (unit->toDefault == 1) return std::string(number);
    double value = 0;
    try {
        // "305 m" becomes 305 / 0.3048, about 1000.656 ft.
        value = ParseEntry(number, field.label) / unit->toDefault;
    } catch (const DesignFault& fault) {
        throw DesignFault::InEntry(fault.kind(), field.label, typed);  // name it as typed
    }
    // A number that fits a double can still overflow here: 1e305 km is over 3e308 ft.
    if (!std::isfinite(value)) throw DesignFault::InEntry(FaultKind::Overflow, field.label, typed);
    return Shortest(value);
}

}  // namespace velmarq::designer
