/*
 * Counts, entry by entry, how many rows of a site list give a unit and how many do not, and turns
 * a mixture into a warning. Add takes one row at a time into entries_, which runs parallel to
 * kEntryFields; Warnings reads those counts without changing them, so it covers the rows added
 * before the call. A plain number under a header that names a unit arrives from
 * SiteListReader::Next with that unit appended, and so counts as having one.
 */
#include "designer/entries/site_units.h"

#include "core/shown_text.h"
#include "designer/entries/entry_units.h"

namespace velmarq::designer {

namespace {

// A unit as a column's name carries it: "hpa".
std::string Lowered(std::string_view unit) {
    std::string lowered;
    for (const char c : unit) lowered += c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
    return lowered;
}

}  // namespace

void UnitTally::Add(const SiteRow& row) {
    if (!row.malformed.empty()) return;
    // A row with an entry that is no number ("12x") faults and is read in no unit at all.
    for (const EntryField& field : kEntryFields) {
        const UnitSplit split = SplitUnit(row.typed.*field.text, field);
        // For a blank number find_last_not_of gives npos, and npos + 1 wraps to 0: the result is
        // empty and passes the check below.
        const std::string_view number =
            split.number.substr(0, split.number.find_last_not_of(" \t") + 1);
        if (!number.empty() && (number.back() < '0' || number.back() > '9') &&
            number.back() != '.') {
            return;
        }
    }
    // Counting waits until every entry has passed, so a faulty row leaves no partial counts.
    for (std::size_t i = 0; i < std::size(kEntryFields); ++i) {
        const EntryField& field = kEntryFields[i];
        // The volts have one unit only: no row of them can be read in the wrong one.
        if (!MetricUnitOf(field.unit)) continue;
        const std::string& typed = row.typed.*field.text;
        if (typed.find_first_not_of(" \t") == std::string::npos) continue;
        Entry& entry = entries_[i];
        if (!SplitUnit(typed, field).unit.empty()) {
            ++entry.withUnit;
            continue;
        }
        if (entry.without++ == 0) entry.firstText = typed;
        if (entry.lines.size() < kShownLines) entry.lines.push_back(row.line);
    }
}

std::vector<std::string> UnitTally::Warnings() const {
    std::vector<std::string> warnings;
    for (std::size_t i = 0; i < std::size(kEntryFields); ++i) {
        const EntryField& field = kEntryFields[i];
        const Entry& entry = entries_[i];
        if (entry.withUnit == 0 || entry.without == 0) continue;
        std::string lines;
        for (std::size_t k = 0; k < entry.lines.size(); ++k) {
            if (k > 0) lines += ", ";
            lines += std::to_string(entry.lines[k]);
        }
        if (entry.without > entry.lines.size()) {
            lines += " and " + std::to_string(entry.without - entry.lines.size()) + " more";
        }
        const bool one = entry.without == 1;
        std::string warning = field.label;
        warning += ": " + std::to_string(entry.without) + " of " +
                   std::to_string(entry.withUnit + entry.without);
        warning += one ? " sites gives no unit (line " : " sites give no unit (lines ";
        warning += lines;
        warning += one ? ": \"" : "; the first \"";
        warning += ShownText(entry.firstText, kShowAll);
        warning += one ? "\") and is read in " : "\") and are read in ";
        warning += field.unit;
        warning +=
            ", while the others give one; write the unit after each number, or name it in the "
            "header (";
        // MetricUnitOf has a value here: Add skips fields without one, so their counts stay 0 and
        // the loop passes them over.
        warning += SiteListColumn(field) + "_" + Lowered(*MetricUnitOf(field.unit)) + ")";
        warnings.push_back(std::move(warning));
    }
    return warnings;
}

}  // namespace velmarq::designer
