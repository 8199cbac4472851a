#pragma once

#include <optional>

#include "core/circuit_model.h"
#include "designer/record/design_record.h"

namespace velmarq::designer {

// With a Monte Carlo and its limit asked for, the search's options of a designed record ranked by
// their yield instead: each option fitted as --r3 would fit it, its boards drawn, calibrated and
// counted exactly as the design's own Monte Carlo does them (the same draws, seed, procedure and
// limit), so that the first option, when it is the R3 fitted, has the design's own yield. Higher
// yield first; equal yields by the tolerance error, then by the nominal error (r3_ranking.h).
// Each option after the first is then compared with it board by board (paired_yield.h): the
// same boards, drawn alike, pass with one and fail with the other.
// Costs one Monte Carlo per option. Without a search, a Monte Carlo or a limit the options stay
// as they are.
bool RanksOptionsByYield(const DesignRequest& request);

// The Monte Carlo of the first option once ranked: the design's own when that option is the R3
// the design fits, so that the design need not run it again.
struct FirstOptionRun {
    R3Combination r3;
    ErrorStatistics statistics;  // without its passes
};

std::optional<FirstOptionRun> RankOptionsByYield(DesignRecord& record, const CircuitModel& model,
                                                 const DesignRequest& request);

}  // namespace velmarq::designer
