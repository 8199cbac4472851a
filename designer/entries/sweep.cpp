/*
 * Reads entry texts as ranges and numbers the rows of their combinations. ParseRange turns one
 * text into a checked range; the Sweep constructor calls it for each field and then gives every
 * range a stride, the count of consecutive rows that share one of its values. RowAt and NumbersAt
 * keep no state between calls: from the row index alone they pick a range's value as index /
 * stride % count, so rows may be asked for in any order. Both lean on ParseRange leaving count at
 * 1 or more.
 */
#include "designer/entries/sweep.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "core/entry_conversion.h"
#include "core/fault.h"
#include "core/shown_text.h"
#include "designer/text/number_text.h"

namespace velmarq::designer {

namespace {

// Ends that land on TO within this part of a step count as TO.
constexpr double kLandingSlack = 1e-9;
// Beyond 2^53 values, FROM + k STEP no longer tells neighbouring k apart.
constexpr double kMostValues = 9007199254740992.0;

std::string RangeProblem(const EntryField& field, std::string_view typed, std::string_view what) {
    std::string message = "--";
    message += OptionName(field);
    message += " \"";
    message += ShownText(typed);  // as typed, yet nothing in it can hide or reorder the message
    message += "\": ";
    message += what;
    return message;
}

// The distance from |x| to the next double above it.
double Spacing(double x) { return std::nextafter(std::fabs(x), INFINITY) - std::fabs(x); }

// The first k whose value is that of k + 1, or nothing. FROM + k STEP rounds once in the product
// and once in the sum, each by at most half the spacing of the doubles there, so a step beyond
// twice both spacings keeps every value apart; a smaller one is looked at value by value.
std::optional<std::uint64_t> FirstRepeat(const EntryRange& range) {
    // The products k STEP reach about as far as the span and the sums stay between FROM and TO, so
    // the spacings at these two sizes bound the rounding. For 0:3000:250 the bound is near 2e-12,
    // and the range passes without a scan.
    const double span = range.to - range.from;
    const double largest = std::max(std::fabs(range.from), std::fabs(range.to));
    if (std::fabs(range.step) > 2 * (Spacing(span) + Spacing(largest))) return std::nullopt;
    double previous = range.ValueAt(0);
    // Rounding keeps the order of FROM + k STEP, so equal values are neighbours and a look at the
    // previous one is enough. ParseRange limits count before it calls this, which bounds the loop.
    for (std::uint64_t k = 1; k < range.count; ++k) {
        const double value = range.ValueAt(k);
        if (value == previous) return k - 1;
        previous = value;
    }
    return std::nullopt;
}

}  // namespace

double EntryRange::ValueAt(std::uint64_t k) const {
    const double value = from + static_cast<double>(k) * step;
    // Only the last k may snap to TO, so count must be set before any value is asked for. An end
    // that falls short of TO by a real part of a step stays as computed: 0:10:4 ends at 8.
    if (k + 1 == count && std::fabs(value - to) <= kLandingSlack * std::fabs(step)) return to;
    return value;
}

void EntryRange::TypedAt(std::uint64_t k, std::string& typed) const {
    typed.clear();
    AppendShortest(typed, ValueAt(k));
    if (!unit.empty()) {
        typed += ' ';
        typed += unit;
    }
}

std::string EntryRange::TypedAt(std::uint64_t k) const {
    std::string typed;
    TypedAt(k, typed);
    return typed;
}

std::optional<EntryRange> ParseRange(std::string_view typed, const EntryField& field) {
    if (typed.find(':') == std::string_view::npos) return std::nullopt;
    // The unit comes off the whole text first, so the last part below is a bare number.
    const UnitSplit split = SplitUnit(typed, field);
    EntryRange range;
    range.unit = std::string(split.unit);

    double parts[3] = {};
    std::string_view rest = split.number;
    for (int i = 0; i < 3; ++i) {
        const std::size_t colon = rest.find(':');
        // The first two parts must be followed by a colon and the third must not. "1:2" fails at i
        // = 1, where no colon is left, and "1:2:3:4" at i = 2, where one still is.
        if ((i < 2) == (colon == std::string_view::npos)) {
            throw RangeError(RangeProblem(field, typed, "a range is FROM:TO:STEP, three numbers"));
        }
        const std::string_view part = i < 2 ? rest.substr(0, colon) : rest;
        try {
            parts[i] = ParseEntry(part, field.label);
        } catch (const DesignFault& fault) {
            const char* what = fault.kind() == FaultKind::Overflow ? "\" is too large for a double"
                                                                   : "\" is not a number";
            throw RangeError(RangeProblem(field, typed, "\"" + ShownText(part) + what));
        }
        if (i < 2) rest.remove_prefix(colon + 1);
    }
    range.from = parts[0];
    range.to = parts[1];
    range.step = parts[2];
    if (range.step == 0) throw RangeError(RangeProblem(field, typed, "the step is zero"));
    // The division carries the sign: 10:0:-5 gives 2 steps, while 0:10:-5 gives -2 and is refused
    // below. FROM equal to TO gives 0 steps, hence one value, whichever way the step points.
    const double steps = (range.to - range.from) / range.step;
    // Catches a span or a quotient that overflows to infinity.
    if (!std::isfinite(steps)) throw RangeError(RangeProblem(field, typed, "too many values"));
    if (steps < -kLandingSlack) {
        throw RangeError(RangeProblem(field, typed, "the step leads away from TO"));
    }
    // The slack saves an end that division puts just below a whole number: 0.3 / 0.1 is
    // 2.9999999999999996, which floor alone would turn into 2, losing the value 0.3. With it, last
    // is 3 and count 4.
    const double last = std::floor(steps + kLandingSlack);
    // Compared as doubles, before any cast: a quotient can be far beyond what a 64-bit integer
    // holds. The message casts it only below kMostValues, where the count is still exact.
    if (last + 1 > static_cast<double>(kMostDesigns)) {
        const std::string count = last + 1 < kMostValues
                                      ? std::to_string(static_cast<std::uint64_t>(last) + 1)
                                      : std::string("too many");
        throw RangeError(RangeProblem(field, typed,
                                      count + " values, more than the " +
                                          std::to_string(kMostDesigns) +
                                          " designs of one run; take a larger step"));
    }
    range.count = static_cast<std::uint64_t>(last) + 1;
    // Needs from, step and count in place. For 10000000000000000:10000000000000004:1, doubles lie
    // 2 apart, so k = 0 and k = 1 give the same value and the range is refused.
    if (const auto k = FirstRepeat(range)) {
        const double value = range.ValueAt(*k);
        throw RangeError(RangeProblem(
            field, typed,
            "the step " + Shortest(range.step) + " is lost to rounding: doubles near " +
                Shortest(value) + " lie " + Shortest(Spacing(value)) +
                " apart, so FROM + k STEP is " + Shortest(value) + " for k = " +
                std::to_string(*k) + " and " + std::to_string(*k + 1) + "; take a larger step"));
    }
    return range;
}

Sweep::Sweep(const EntryTexts& typed) {
    entries_.reserve(std::size(kEntryFields));
    for (const EntryField& field : kEntryFields) {
        // field.text is a pointer to member that picks this field's text out of `typed`. The
        // stride of 1 is a placeholder until all ranges are known.
        Entry& entry = entries_.emplace_back(
            Entry{&field, typed.*field.text, std::nullopt, 1, std::nullopt, 1});
        entry.range = ParseRange(entry.typed, field);
        if (!entry.range) {
            try {
                entry.number = ParseEntry(EntryTextFor(entry.typed, field), field.label);
            } catch (const DesignFault&) {
                entry.number.reset();  // each row's texts fault, as the window would
            }
            continue;
        }
        // Splits a text made as RowAt makes it, so that NumbersAt divides by the unit which those
        // texts carry. Without a unit perWindowUnit stays 1.
        const std::string_view unit = SplitUnit(entry.range->TypedAt(0), field).unit;
        // A unit not found (none is: SplitUnit found it) gives no numbers, only texts.
        if (!unit.empty()) {
            entry.perWindowUnit = UnitsPerWindowUnit(field.unit, unit)
                                      .value_or(std::numeric_limits<double>::quiet_NaN());
        }
        anyRange_ = true;
        const std::uint64_t count = entry.range->count;
        // Dividing the limit avoids overflow in the product. With 20000 rows so far and a count of
        // 6000, 100000000 / 6000 is 16666, so the range is refused.
        if (size_ > kMostDesigns / count) {
            throw RangeError("the ranges together give more than the " +
                             std::to_string(kMostDesigns) +
                             " designs of one run; take larger steps or split the run");
        }
        size_ *= count;
    }
    // The last entry varies fastest: each one's value changes once in every so many rows.
    std::uint64_t stride = size_;
    // Ranges of 3 and 4 values give 12 rows and strides of 4 and 1. Row 7 then takes value 7 / 4 %
    // 3 = 1 of the first and 7 / 1 % 4 = 3 of the second.
    for (Entry& entry : entries_) {
        if (!entry.range) continue;
        stride /= entry.range->count;
        entry.stride = stride;
    }
}

bool Sweep::SweepsOnlyElevation() const {
    // The equality works both ways: the elevation has to be a range, and no other entry may be
    // one.
    return std::ranges::all_of(entries_, [](const Entry& entry) {
        return entry.range.has_value() == (entry.field->text == &EntryTexts::Elevation);
    });
}

std::optional<EntryNumbers> Sweep::NumbersAt(std::uint64_t index) const {
    std::array<double, std::size(kEntryFields)> numbers{};
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const Entry& entry = entries_[i];
        if (!entry.range) {
            if (!entry.number) return std::nullopt;
            numbers.at(i) = *entry.number;
            continue;
        }
        // An index at or beyond size() wraps round to an earlier row instead of failing, so the
        // caller must keep the bound.
        double value = entry.range->ValueAt(index / entry.stride % entry.range->count);
        // A NaN divisor differs from 1 too, so it reaches the division, and the check for a finite
        // value then returns nothing. The same check stops a value that overflows in conversion.
        if (!(entry.perWindowUnit == 1)) value = value / entry.perWindowUnit;
        if (!std::isfinite(value)) return std::nullopt;
        numbers.at(i) = value;
    }
    // Filled by position: the members of EntryNumbers must stand in the order of kEntryFields.
    return EntryNumbers{numbers[0], numbers[1], numbers[2], numbers[3], numbers[4]};
}

void Sweep::RowAt(std::uint64_t index, EntryTexts& row) const {
    for (const Entry& entry : entries_) {
        // Each entry's text is overwritten, so `row` may still hold another row.
        std::string& text = row.*entry.field->text;
        if (entry.range) {
            entry.range->TypedAt(index / entry.stride % entry.range->count, text);
        } else {
            text = entry.typed;
        }
    }
}

EntryTexts Sweep::RowAt(std::uint64_t index) const {
    EntryTexts row;
    RowAt(index, row);
    return row;
}

}  // namespace velmarq::designer
