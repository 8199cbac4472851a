#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "designer/board/design_point_trim.h"
#include "designer/parts/paired_yield.h"
#include "designer/parts/r3_combination.h"
#include "designer/parts/standard_values.h"

namespace velmarq::designer {

class BoardModel;

// The values of `series` that a search joins: every one from 1 ohm to 10 megohm, ascending.
std::vector<double> SeriesPartValues(Series series);

inline constexpr std::size_t kR3OptionCount = 5;

// One way to make R3 from parts, and what it does to the board (the wiper re-trimmed).
struct R3Option {
    R3Combination r3;
    DesignPointTrim trim;  // at r3.Ohms()

    bool Trimmable() const { return trim.wiper.has_value(); }
    // The larger error of the two ends, in mV, as a magnitude; what the search ranks by.
    double WorstMillivolts() const;
    // With the parts at their tolerance (r3_ranking.h): the larger error of the two ends over
    // every corner of R3's own parts, each at either limit, the wiper re-trimmed; nothing when a
    // corner is not trimmed or the options were not ranked so.
    std::optional<double> toleranceErrorMillivolts;
    // With a Monte Carlo and a limit (option_yields.h): the percentage of its boards within the
    // limit at both ends with this R3 fitted; nothing when not ranked so or no board counts.
    std::optional<double> yieldPercent;
    // So ranked, of each option after the first: its boards against the first's, the same draws
    // with each R3 (paired_yield.h), the first as "first"; nothing for the first itself.
    std::optional<PairedYield> pairedWithFirst;
};

struct R3Search {
    std::vector<R3Option> options;  // best first
    // False only when the search gave up widening before it was certain (see r3_search.cpp):
    // then the options are the best of the combinations it looked at.
    bool complete = true;
    std::size_t evaluated = 0;  // resistances whose board was worked out
};

// The best `count` options of up to `maxParts` (1 to 3) parts from `values` (ascending, distinct,
// positive; a part may be used more than once) for the board of a design whose own R3 is
// `designR3Ohms`: one part; two in series or in parallel; three in series, in parallel, one in
// series with a parallel pair, or a series pair in parallel with one. The options are ranked by
// WorstMillivolts, the trimmable ones before all others; those that no wiper position trims
// follow by how near their resistance is to the design's R3, by ratio. Options are distinct in
// resistance to ten significant digits: of combinations alike in that, the one of fewest parts
// stands for them all (then the better, then the lower in resistance). The parts of an option stand
// in this order: in series the largest first, in parallel the smallest first, and the single part
// of the three-part connections apart (first in series, last in parallel). Nothing for a design
// whose R3 is not positive.
R3Search SearchR3(const BoardModel& board, double designR3Ohms, std::span<const double> values,
                  int maxParts, std::size_t count = kR3OptionCount);

}  // namespace velmarq::designer
