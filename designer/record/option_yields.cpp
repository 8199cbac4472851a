#include "designer/record/option_yields.h"

#include <optional>

#include "designer/parts/r3_ranking.h"
#include "designer/text/number_text.h"

namespace velmarq::designer {

namespace {

// The yield of the board of `record`'s entries with `r3` fitted, as the design's own Monte Carlo
// counts it; nothing when the design faults or no yield is counted.
std::optional<double> YieldWith(const DesignRecord& record, const CircuitModel& model,
                                const DesignRequest& request, const R3Combination& r3) {
    DesignRequest one = request;
    one.standard.givenR3 = r3;
    one.standard.givenIsShared = false;
    // The search stays asked for: a select-on-test table draws its rows from it.
    one.optionsByYield = false;
    // The yield alone: what else the design's analysis draws does not move it.
    one.tolerance.worstCase = false;
    one.tolerance.inService.reset();
    one.tolerance.serviceBand = false;
    one.tolerance.progress = nullptr;
    one.replacementKit = false;
    one.sizeTrimmer = false;
    DesignRecord trial;
    trial.line = record.line;
    trial.typed = record.typed;
    trial.numbers = record.numbers;
    RunDesign(trial, model, one, false);
    if (trial.Faulted() || !trial.tolerance || !trial.tolerance->monteCarlo) return std::nullopt;
    const ErrorStatistics& mc = *trial.tolerance->monteCarlo;
    if (!mc.withinLimit || mc.boards == 0) return std::nullopt;
    return PercentOf(*mc.withinLimit, mc.boards);
}

}  // namespace

bool RanksOptionsByYield(const DesignRequest& request) {
    return request.optionsByYield && request.standard.r3Parts > 0 && request.tolerance.monteCarlo &&
           request.tolerance.monteCarlo->limit;
}

void RankOptionsByYield(DesignRecord& record, const CircuitModel& model,
                        const DesignRequest& request) {
    if (!RanksOptionsByYield(request)) return;
    std::vector<R3Option>& options = record.standard.search.options;
    for (R3Option& option : options) {
        if (option.Trimmable()) option.yieldPercent = YieldWith(record, model, request, option.r3);
    }
    RankByYield(options);
    record.standard.rankedByYield = true;
}

}  // namespace velmarq::designer
