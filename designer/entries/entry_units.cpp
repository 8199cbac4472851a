#include "designer/entries/entry_units.h"

#include <cmath>

#include "core/entry_conversion.h"
#include "core/fault.h"
#include "designer/text/number_text.h"

namespace velmarq::designer {

namespace {

// The units an entry may be typed in: the window's unit of each entry (EntryField::unit) and the
// others of the same quantity.
struct Unit {
    std::string_view windowUnit;
    std::string_view name;
    double perWindowUnit;  // how many of this unit make one of the window's: 0.3048 m a foot
};

constexpr Unit kUnits[] = {
    {"ft", "ft", 1},
    {"ft", "m", kMetresPerFoot},
    {"ft", "km", kMetresPerFoot / 1000},
    {"inHg", "inHg", 1},
    {"inHg", "hPa", kHectopascalPerInchOfMercury},
    {"inHg", "mbar", kHectopascalPerInchOfMercury},
    {"inHg", "kPa", kHectopascalPerInchOfMercury / 10},
    {"V", "V", 1},
};

// Each entry's own unit is in the list, so that typing it is taken as the window's unit.
constexpr bool ListsEveryWindowUnit() {
    for (const EntryField& field : kEntryFields) {
        bool listed = false;
        for (const Unit& unit : kUnits) {
            listed = listed || (unit.windowUnit == field.unit && unit.name == field.unit);
        }
        if (!listed) return false;
    }
    return true;
}
static_assert(ListsEveryWindowUnit(), "every entry's unit has its row in kUnits");

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The label split where a capital begins a word, in lower case, joined by `separator`.
std::string LabelWords(const EntryField& field, char separator) {
    std::string words;
    for (const char c : std::string_view(field.label)) {
        if (c >= 'A' && c <= 'Z') {
            if (!words.empty()) words += separator;
            words += char(c - 'A' + 'a');
        } else {
            words += c;
        }
    }
    return words;
}

const Unit* FindUnit(std::string_view typed, std::string_view windowUnit,
                     std::string_view& number) {
    std::string_view text = typed;
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    // Every unit's name ends in a letter; most entries end in a digit and have none.
    if (text.empty() || !IsLetter(text.back())) return nullptr;
    for (const Unit& unit : kUnits) {
        if (unit.windowUnit != windowUnit || text.size() <= unit.name.size()) continue;
        const std::string_view tail = text.substr(text.size() - unit.name.size());
        if (!EqualIgnoringCase(tail, unit.name)) continue;
        // "5e" + "m" is no number with a unit: the number must end in a digit or a point.
        std::string_view head = text.substr(0, text.size() - unit.name.size());
        while (!head.empty() && IsBlank(head.back())) head.remove_suffix(1);
        if (head.empty()) continue;
        const char last = head.back();
        if ((last < '0' || last > '9') && last != '.') continue;
        number = head;
        return &unit;
    }
    return nullptr;
}

}  // namespace

std::string OptionName(const EntryField& field) { return LabelWords(field, '-'); }

std::string SiteListColumn(const EntryField& field) { return LabelWords(field, '_'); }

std::optional<double> UnitsPerWindowUnit(std::string_view windowUnit, std::string_view unit) {
    for (const Unit& known : kUnits) {
        if (known.windowUnit == windowUnit && known.name == unit) return known.perWindowUnit;
    }
    return std::nullopt;
}

std::string_view TypedUnit(std::string_view typed, std::string_view windowUnit) {
    std::string_view number;
    const Unit* unit = FindUnit(typed, windowUnit, number);
    return unit == nullptr ? windowUnit : unit->name;
}

UnitSplit SplitUnit(std::string_view typed, const EntryField& field) {
    std::string_view number;
    if (const Unit* unit = FindUnit(typed, field.unit, number)) return {number, unit->name};
    return {typed, {}};
}

std::string EntryTextFor(std::string_view typed, const EntryField& field) {
    std::string_view number;
    const Unit* unit = FindUnit(typed, field.unit, number);
    if (unit == nullptr) return std::string(typed);
    if (unit->perWindowUnit == 1) return std::string(number);
    double value = 0;
    try {
        value = ParseEntry(number, field.label) / unit->perWindowUnit;
    } catch (const DesignFault& fault) {
        throw DesignFault::InEntry(fault.kind(), field.label, typed);  // name it as typed
    }
    if (!std::isfinite(value)) throw DesignFault::InEntry(FaultKind::Overflow, field.label, typed);
    return Shortest(value);
}

}  // namespace velmarq::designer
