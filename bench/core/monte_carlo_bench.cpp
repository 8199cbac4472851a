// Costs of velmarq-design's Monte Carlo, beside the sweep's rows in the same program so that the
// two are measured side by side in one run: one board drawn and trimmed, and a million boards on
// one thread and on eight.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/edition_models.h"
#include "designer/parts/fitted_r3.h"
#include "designer/record/design_record.h"
#include "designer/tolerance/drawn_board_trim.h"
#include "designer/tolerance/monte_carlo.h"
#include "designer/tolerance/tolerances.h"

namespace velmarq::designer {
namespace {

// The initial entries of edition 20, R3 the nearest E96 value, every part at its default
// tolerance.
DrawnBoardTrimmer Boards() {
    static const DesignRecord record = [] {
        DesignRecord r;
        r.typed = InitialEntryTexts();
        RunDesign(r, ModelOf(Edition::E20), {{Series::E96, std::nullopt}}, false);
        return r;
    }();
    const FittedR3 fitted =
        ChooseFittedR3(record.state, {Series::E96, std::nullopt}, record.standard).value();
    return DrawnBoardTrimmer(record.state, ModelOf(Edition::E20), fitted.r3,
                             ToleratedParts(ModelOf(Edition::E20).DescribeBoard(record.state),
                                            fitted.r3, *fitted.partTolerance, {}));
}

// One board: its deviations drawn (normal: Box-Muller) and the board trimmed.
void BM_MonteCarloBoard(benchmark::State& bench) {
    const DrawnBoardTrimmer boards = Boards();
    std::vector<double> deviations(boards.Parts().size());
    std::uint64_t board = 0;
    for (auto _ : bench) {
        DrawDeviations(boards.Parts(), Distribution::Normal, 1, board++, deviations);
        benchmark::DoNotOptimize(boards.Trim(deviations).loMillivolts);
    }
}
BENCHMARK(BM_MonteCarloBoard);

// A whole Monte Carlo of `boards` boards on `threads` threads, statistics and percentiles
// included; wall-clock time.
void BM_MonteCarloRun(benchmark::State& bench) {
    const DrawnBoardTrimmer boards = Boards();
    MonteCarloRequest request;
    request.boards = static_cast<std::uint64_t>(bench.range(0));
    request.threads = static_cast<unsigned>(bench.range(1));
    request.distribution = Distribution::Normal;
    request.limitMillivolts = 100;
    for (auto _ : bench) benchmark::DoNotOptimize(RunMonteCarlo(boards, request).lo->mean);
    bench.SetItemsProcessed(bench.iterations() * bench.range(0));
}
BENCHMARK(BM_MonteCarloRun)
    ->Args({1'000'000, 1})
    ->Args({1'000'000, 8})
    ->Args({10'000'000, 8})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace velmarq::designer
