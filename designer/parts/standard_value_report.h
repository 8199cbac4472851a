#pragma once

#include <boost/container/static_vector.hpp>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "core/design_state.h"
#include "core/edition.h"
#include "designer/board/design_point_trim.h"
#include "designer/parts/r3_combination.h"
#include "designer/parts/r3_search.h"
#include "designer/parts/standard_values.h"

namespace velmarq::designer {

// Which R3 a candidate is: of a series, the value nearest to the design's R3 and the one below and
// above it; or the R3 given on the command line.
enum class CandidateRole { Below, Nearest, Above, Given };

// The role as the JSON's "Role" and the CSV's column names give it: "below", "nearest", "above",
// "given". The text output and the pictures say it in words of their own.
std::string_view RoleName(CandidateRole role);

// What the outputs say of a candidate for which no wiper position on the chain gives the design
// point: the wiper would have to stand beyond one end of it.
inline constexpr std::string_view kNoWiperTrims = "no wiper position on the chain trims it";

// One R3 to consider, and the worst case when the part is off by its tolerance and the wiper is
// re-trimmed the same way.
struct Candidate {
    CandidateRole role = CandidateRole::Given;
    DesignPointTrim trim;
    std::optional<double> tolerance;  // fraction; with it the worst case below
    bool worstTrimmable = false;      // both tolerance ends have a wiper on the chain
    double worstErrorMillivolts = 0;  // the largest error at either end, with its sign
    double worstErrorPercent = 0;
    // The same errors in hectopascals of the reading (error_units.h): at each end with a wiper,
    // and the worst case's with it.
    double loErrorHectopascals = 0, hiErrorHectopascals = 0;
    double worstErrorHectopascals = 0;
    R3Combination r3{};  // the parts: one for a series' value, as given for "given"
};

// The most candidates a report holds: the series' nearest value, one below and one above, and
// the given R3.
inline constexpr std::size_t kMostCandidates = 4;
// In place, as R3Parts are: a sweep's row then allocates nothing for its candidates.
using Candidates = boost::container::static_vector<Candidate, kMostCandidates>;

struct StandardValueRequest {
    std::optional<Series> series{};          // the nearest value, one below and one above
    std::optional<R3Combination> givenR3{};  // --r3: one part, or two or three joined
    // The given R3 is the one --share-values chose for the site, of the series or the stock.
    bool givenIsShared = false;
    int r3Parts = 0;                  // --r3-parts: the search's most parts; 0 for none
    std::vector<double> stockOhms{};  // --stock: the values the search joins, ascending, once each
    // With the series' nearest value, the values one below and one above it; a run whose outputs
    // show the nearest alone goes without them.
    bool neighbours = true;
    bool any() const { return series || givenR3 || r3Parts > 0; }
};

struct StandardValueReport {
    std::optional<Series> series;
    Candidates candidates;        // empty with `series` when the design's R3 is not positive
    int r3Parts = 0;              // as asked; 0 when no search was
    R3Search search{};            // the search's options, best first (r3_ranking.h)
    double rankingTolerance = 0;  // the parts' tolerance the options are ranked at
    bool rankedByYield = false;   // by their Monte Carlo yield first (option_yields.h)
    bool givenIsShared = false;   // the given R3 is the site's share (--share-values)
};

// The values a search of `request` joins: the stock's when there is one, else the series'.
std::vector<double> SearchedValues(const StandardValueRequest& request);

// The candidates of `request` for a designed record (after a Calculate) of `edition`, and the
// options of the search when one is asked for. The given R3 takes the series' tolerance when a
// series is asked for as well, and none otherwise. Throws DesignFault (an overflow) when a
// candidate or one of its figures is beyond the doubles.
StandardValueReport EvaluateStandardValues(const DesignState& design, Edition edition,
                                           const StandardValueRequest& request);

}  // namespace velmarq::designer
