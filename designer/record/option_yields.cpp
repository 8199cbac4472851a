#include "designer/record/option_yields.h"

#include <utility>
#include <vector>

#include "designer/parts/r3_ranking.h"
#include "designer/text/number_text.h"
#include "designer/tolerance/board_passes.h"

namespace velmarq::designer {

namespace {

// The Monte Carlo of the board of `record`'s entries with `r3` fitted, as the design's own runs
// it, each board's pass kept; nothing when the design faults or no yield is counted.
std::optional<ErrorStatistics> MonteCarloWith(const DesignRecord& record, const CircuitModel& model,
                                              const DesignRequest& request,
                                              const R3Combination& r3) {
    DesignRequest one = request;
    one.standard.givenR3 = r3;
    one.standard.givenIsShared = false;
    // The search stays asked for: a select-on-test table draws its rows from it.
    one.optionsByYield = false;
    // The yield alone: what else the design's analysis draws does not move it.
    one.tolerance.worstCase = false;
    one.tolerance.inService.reset();
    one.tolerance.serviceBand = false;
    one.tolerance.keepPasses = true;
    one.replacementKit = false;
    one.sizeTrimmer = false;
    DesignRecord trial;
    trial.line = record.line;
    trial.typed = record.typed;
    trial.numbers = record.numbers;
    RunDesign(trial, model, one, false);
    if (trial.Faulted() || !trial.tolerance || !trial.tolerance->monteCarlo) return std::nullopt;
    ErrorStatistics& mc = *trial.tolerance->monteCarlo;
    if (!mc.withinLimit || mc.boards == 0) return std::nullopt;
    return std::move(mc);
}

}  // namespace

bool RanksOptionsByYield(const DesignRequest& request) {
    return request.optionsByYield && request.standard.r3Parts > 0 && request.tolerance.monteCarlo &&
           request.tolerance.monteCarlo->limit;
}

std::optional<FirstOptionRun> RankOptionsByYield(DesignRecord& record, const CircuitModel& model,
                                                 const DesignRequest& request) {
    if (!RanksOptionsByYield(request)) return std::nullopt;
    std::vector<R3Option>& options = record.standard.search.options;
    std::vector<std::optional<ErrorStatistics>> runs;
    runs.reserve(options.size());
    for (R3Option& option : options) {
        runs.push_back(option.Trimmable() ? MonteCarloWith(record, model, request, option.r3)
                                          : std::nullopt);
        if (runs.back())
            option.yieldPercent = PercentOf(*runs.back()->withinLimit, runs.back()->boards);
    }
    const std::vector<std::size_t> order = RankByYield(options);
    record.standard.rankedByYield = true;
    if (options.empty() || !runs[order.front()]) return std::nullopt;
    ErrorStatistics& first = *runs[order.front()];
    for (std::size_t i = 1; i < options.size(); ++i) {
        if (runs[order[i]]) {
            options[i].pairedWithFirst = ComparePasses(first.passes, runs[order[i]]->passes);
        }
    }
    first.passes = {};
    return FirstOptionRun{options.front().r3, std::move(first)};
}

}  // namespace velmarq::designer
