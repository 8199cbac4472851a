#pragma once

#include <functional>

#include "designer/outputs/json_text.h"
#include "designer/record/design_record.h"
#include "designer/tolerance/tolerance_request.h"

namespace velmarq::designer {

// Writes the tolerance analysis into the JSON object of a designed record, after its standard
// values: "Tolerances" (the R3 fitted, the parts and their tolerances, the nominal board's
// errors; null for a design with no R3 to fit), then the figures of tolerance_figures.h under
// "WorstCase" (each extreme's corner beside it in millivolts, {"part": -1 or +1}),
// "Sensitivity" (each part's, the largest first), "SensitivityRss" and "MonteCarlo".
void WriteToleranceJson(JsonText& json, const DesignRecord& record,
                        const ToleranceRequest& request);

// The parts of --list-parts as JSON: [{"Part", "Nominal", "Unit", "Tolerance",
// "ToleranceUnit", "Description"}], the tolerance in ToleranceUnit ("%" or "mV").
void WritePartsJson(JsonText& json, const TolerancedBoard& board, const Bench& bench);
// Each of those objects alone, one after another into `json`, with `each` called after each
// (--list-parts as JSON Lines).
void WritePartObjects(JsonText& json, const TolerancedBoard& board, const Bench& bench,
                      const std::function<void()>& each);

}  // namespace velmarq::designer
