#pragma once

#include <optional>
#include <string_view>

#include "core/design_state.h"
#include "designer/parts/r3_combination.h"
#include "designer/parts/standard_value_report.h"

namespace velmarq::designer {

// Where the R3 fitted to a board comes from, in this order of precedence: the R3 given with
// --r3, else the best option of a search over combinations of parts, else the nearest value of
// the series, else the design's own R3 as shown; the R3 that --share-values chose for a site is
// given as --r3 is.
enum class FittedFrom { Given, Shared, BestOption, Nearest, Design };

// "as given", "shared over the site list", "the best option", "the nearest", "the design's own".
std::string_view FittedFromText(FittedFrom from);

// The R3 that the tolerance analysis, the calibration and the parts list speak of.
struct FittedR3 {
    R3Combination r3;
    FittedFrom from = FittedFrom::Design;
    // Each part's tolerance as a fraction: the series' when a series is asked for (E96's 1 %
    // when none is); nothing for the design's own R3, which no part has.
    std::optional<double> partTolerance;
};

// The R3 fitted for a designed record, from what was asked of the standard values and what
// EvaluateStandardValues reported for it (the search's best option). Nothing when there is none
// to fit: no series value or option comes near an R3 that is not positive, and the design's own
// R3 is not positive either.
std::optional<FittedR3> ChooseFittedR3(const DesignState& design,
                                       const StandardValueRequest& request,
                                       const StandardValueReport& report);

}  // namespace velmarq::designer
