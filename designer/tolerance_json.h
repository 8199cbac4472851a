#pragma once

#include <nlohmann/json.hpp>

#include "designer/design_record.h"
#include "designer/tolerance_request.h"

namespace velmarq::designer {

// Adds the tolerance analysis to the JSON object of a designed record, after its standard
// values: "Tolerances" (the R3 fitted, the parts and their tolerances, the nominal board's
// errors), then the figures of tolerance_figures.h under "WorstCase" (each extreme's corner
// beside it, {"part": -1 or +1}), "Sensitivity" (each part's, largest first), "SensitivityRss"
// and "MonteCarlo". "Tolerances" is null for a design with no R3 to fit.
void AddToleranceJson(nlohmann::ordered_json& design, const DesignRecord& record,
                      const ToleranceRequest& request);

}  // namespace velmarq::designer
