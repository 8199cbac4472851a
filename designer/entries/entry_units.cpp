#include "designer/entries/entry_units.h"

#include <charconv>
#include <cmath>
#include <system_error>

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
    std::optional<UnitSystem> system;  // none for the volt, which both systems share
    // Of a metric unit, how many of the metric unit (the first of its quantity here, scaled by
    // 1) make one of it: 1000 m a kilometre, exact so that a number typed in km is exact in m.
    double metricPerUnit = 0;
};

constexpr Unit kUnits[] = {
    {"ft", "ft", 1, UnitSystem::Us},
    {"ft", "m", kMetresPerFoot, UnitSystem::Metric, 1},
    {"ft", "km", kMetresPerFoot / 1000, UnitSystem::Metric, 1000},
    {"inHg", "inHg", 1, UnitSystem::Us},
    {"inHg", "hPa", kHectopascalPerInchOfMercury, UnitSystem::Metric, 1},
    {"inHg", "mbar", kHectopascalPerInchOfMercury, UnitSystem::Metric, 1},
    {"inHg", "kPa", kHectopascalPerInchOfMercury / 10, UnitSystem::Metric, 10},
    {"V", "V", 1, std::nullopt},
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

void EntryTextFor(std::string_view typed, const EntryField& field, std::string& read) {
    std::string_view number;
    const Unit* unit = FindUnit(typed, field.unit, number);
    if (unit == nullptr) {
        read.assign(typed);
        return;
    }
    if (unit->perWindowUnit == 1) {
        read.assign(number);
        return;
    }
    double value = 0;
    try {
        value = ParseEntry(number, field.label) / unit->perWindowUnit;
    } catch (const DesignFault& fault) {
        throw DesignFault::InEntry(fault.kind(), field.label, typed);  // name it as typed
    }
    if (!std::isfinite(value)) throw DesignFault::InEntry(FaultKind::Overflow, field.label, typed);
    read.clear();
    AppendShortest(read, value);
}

std::string EntryTextFor(std::string_view typed, const EntryField& field) {
    std::string read;
    EntryTextFor(typed, field, read);
    return read;
}

std::optional<UnitSystem> UnitSystemFromName(std::string_view name) {
    if (name == "us") return UnitSystem::Us;
    if (name == "metric") return UnitSystem::Metric;
    return std::nullopt;
}

namespace {

const Unit* UnitOf(std::string_view windowUnit, std::string_view name) {
    for (const Unit& unit : kUnits) {
        if (unit.windowUnit == windowUnit && unit.name == name) return &unit;
    }
    return nullptr;
}

const Unit* MetricUnit(std::string_view windowUnit) {
    for (const Unit& unit : kUnits) {
        if (unit.windowUnit == windowUnit && unit.metricPerUnit == 1) return &unit;
    }
    return nullptr;
}

}  // namespace

std::optional<std::string_view> MetricUnitOf(std::string_view windowUnit) {
    const Unit* unit = MetricUnit(windowUnit);
    if (unit == nullptr) return std::nullopt;
    return unit->name;
}

std::optional<UnitSystem> SystemOfUnit(const EntryField& field, std::string_view unit) {
    const Unit* known = UnitOf(field.unit, unit);
    return known == nullptr ? std::nullopt : known->system;
}

UnitSystem SystemOfEntries(const EntryTexts& typed) {
    bool metric = false;
    bool us = false;
    for (const EntryField& field : kEntryFields) {
        const std::optional<UnitSystem> system =
            SystemOfUnit(field, SplitUnit(typed.*field.text, field).unit);
        metric = metric || system == UnitSystem::Metric;
        us = us || system == UnitSystem::Us;
    }
    return metric && !us ? UnitSystem::Metric : UnitSystem::Us;
}

double MetricValue(std::string_view typed, const EntryField& field, double windowValue) {
    const Unit* metric = MetricUnit(field.unit);
    if (metric == nullptr) return windowValue;
    const UnitSplit split = SplitUnit(typed, field);
    const Unit* unit = UnitOf(field.unit, split.unit);
    if (unit != nullptr && unit->system == UnitSystem::Metric) {
        // A plain decimal, as a sweep writes its rows, is read at once (correctly rounded, as
        // the window's conversion reads it); anything else the window's way.
        const std::string_view number = TrimmedBlanks(split.number);
        double value = 0;
        const auto [end, error] =
            std::from_chars(number.data(), number.data() + number.size(), value);
        if (error == std::errc{} && end == number.data() + number.size()) {
            return value * unit->metricPerUnit;
        }
        try {
            return ParseEntry(split.number, field.label) * unit->metricPerUnit;
        } catch (const DesignFault&) {
            // The design read it, so this cannot happen; the converted value is as good.
        }
    }
    return windowValue * metric->perWindowUnit;
}

std::optional<std::string_view> UnitNamed(const EntryField& field, std::string_view name) {
    for (const Unit& unit : kUnits) {
        if (unit.windowUnit == field.unit && EqualIgnoringCase(unit.name, name)) return unit.name;
    }
    return std::nullopt;
}

std::string DecimalCommaHint(std::string_view typed, const EntryField& field) {
    const std::string_view number = TrimmedBlanks(SplitUnit(typed, field).number);
    const std::size_t comma = number.find(',');
    if (comma == std::string_view::npos) return {};
    const auto digits = [](std::string_view text) {
        return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
    };
    std::string_view whole = number.substr(0, comma);
    if (!whole.empty() && (whole.front() == '+' || whole.front() == '-')) whole.remove_prefix(1);
    const std::string_view fraction = number.substr(comma + 1);
    if (!digits(whole) || !digits(fraction)) return {};
    // The number with a point, and whatever followed it (its unit) as typed.
    const auto at = static_cast<std::size_t>(number.data() - typed.data());
    std::string written(typed.substr(at));
    written[comma] = '.';
    while (!written.empty() && IsBlank(written.back())) written.pop_back();
    std::string hint = "The decimal separator is a point: write " + written;
    // "1,013" may be a thousand and thirteen with its thousands grouped.
    if (fraction.size() == 3) hint += ", or leave the comma out if it groups the thousands";
    return hint + ".";
}

}  // namespace velmarq::designer
