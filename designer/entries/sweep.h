#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/design_state.h"
#include "core/entry_texts.h"
#include "designer/entries/entry_units.h"

namespace velmarq::designer {

// An entry given as a range FROM:TO:STEP, with an optional unit after it that holds for all
// three ("0:3000:250 m"). Both ends are included; the k-th value is FROM + k STEP, computed
// afresh for every k, never accumulated. The last value is TO itself when FROM + n STEP lands on
// TO but for rounding (0:0.3:0.1 ends at 0.3, not 0.30000000000000004).
struct EntryRange {
    double from = 0, to = 0, step = 0;
    std::string unit;  // as typed after the range, or empty
    std::uint64_t count = 0;

    // The k-th value, and as the user would have typed it ("500 m"), for EntryTextFor.
    double ValueAt(std::uint64_t k) const;
    std::string TypedAt(std::uint64_t k) const;
    // The same into `typed`, whose room is kept from one value to the next.
    void TypedAt(std::uint64_t k, std::string& typed) const;
};

// The most designs one run makes. A sweep is streamed, so memory is no limit; time and disk are:
// at about 2 microseconds and 200 bytes of CSV a design, this many take minutes and some
// gigabytes, and a range beyond it is far more often a step typed wrong than a sweep wanted.
inline constexpr std::uint64_t kMostDesigns = 100'000'000;

// A range that cannot be run: what is wrong, for the user.
class RangeError : public std::invalid_argument {
    using std::invalid_argument::invalid_argument;
};

// The range in `typed` when it holds a ':', or nothing when it is a single value. Throws
// RangeError for a malformed range: not three parts, a part that is not a number, a zero step,
// a step that leads away from TO, more values than kMostDesigns, or a step so small beside the
// values that rounding gives two of them the same double.
std::optional<EntryRange> ParseRange(std::string_view typed, const EntryField& field);

// Every combination of the five entries' values, in order: the first entry (elevation) varies
// slowest, the last (HiVolt) fastest. Each row is made afresh from its index, so a sweep of any
// length takes no memory beyond one row.
class Sweep {
  public:
    // The entries as typed; each one a single value or a range.
    // Throws RangeError as ParseRange does, and when the ranges together give more rows than
    // kMostDesigns.
    explicit Sweep(const EntryTexts& typed);

    std::uint64_t size() const { return size_; }
    bool IsSingle() const { return size_ == 1 && !anyRange_; }
    // Whether the elevation is swept (and nothing else), the sweep that has an elevation chart.
    bool SweepsOnlyElevation() const;

    // The entries of row `index` (0 <= index < size()) as typed.
    EntryTexts RowAt(std::uint64_t index) const;
    // The same into `row`, whose texts keep their room: a run that reuses its row allocates
    // nothing for the texts of the next.
    void RowAt(std::uint64_t index, EntryTexts& row) const;
    // The numbers that Initialize reads from that row's texts once their units are converted
    // (EntryTextFor), made from the ranges' values without writing and reading them back: a
    // range's value is written in its shortest form, which reads back as the same double, and a
    // unit's conversion is written the same way. Nothing for a row whose texts would fault or
    // hold a value that is no double (the texts then say what the window would make of them).
    std::optional<EntryNumbers> NumbersAt(std::uint64_t index) const;

  private:
    struct Entry {
        const EntryField* field;
        std::string typed;
        std::optional<EntryRange> range;
        std::uint64_t stride;  // the rows between two of its values
        // What Initialize reads from it: a single value's number (nothing when it faults); a
        // range's values divided by this, its unit's share of the window's unit.
        std::optional<double> number;
        double perWindowUnit = 1;
    };
    std::vector<Entry> entries_;  // one for each of kEntryFields, in its order
    std::uint64_t size_ = 1;
    bool anyRange_ = false;
};

}  // namespace velmarq::designer
