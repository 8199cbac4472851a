#pragma once

#include "designer/calibration/calibration_request.h"
#include "designer/parts/standard_value_report.h"
#include "designer/tolerance/tolerance_request.h"

namespace velmarq::designer {

// Everything a command asks of each design beyond the design itself, assembled once from the
// options: the standard values for R3 and the search (parts/), the tolerance analysis of the
// board fitted with the R3 these pick (tolerance/), and its calibration (calibration/). Each
// analysis takes its own part of it; none sees another's.
struct DesignRequest {
    StandardValueRequest standard{};
    ToleranceRequest tolerance{};
    CalibrationRequest calibration{};
    // For the parts list's replacement kit: how often the select-on-test table calls for each
    // of its rows, on the tolerance analysis' Monte Carlo (--boards) or kReplacementBoards.
    bool replacementKit = false;
    // The potentiometer chain sized as parts (tolerance/trimmer_sizing.h) for the board fitted
    // with the R3 these pick, over the tolerance analysis' corners and Monte Carlo.
    bool sizeTrimmer = false;
    // With a search, a Monte Carlo and a limit: the search's options ranked by their yield
    // (option_yields.h); off in the runs that work out each option's yield.
    bool optionsByYield = true;
};

}  // namespace velmarq::designer
