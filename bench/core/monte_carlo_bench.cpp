// Costs of velmarq-design's Monte Carlo, beside the sweep's rows in the same program so that the
// two are measured side by side in one run: one board drawn and trimmed, and a million boards on
// one thread and on eight.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/edition_models.h"
#include "designer/calibration/calibration_procedure.h"
#include "designer/entries/reading_units.h"
#include "designer/parts/fitted_r3.h"
#include "designer/record/design_record.h"
#include "designer/tolerance/drawn_board_trim.h"
#include "designer/tolerance/in_service.h"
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
    return DrawnBoardTrimmer(
        record.state, ModelOf(Edition::E20), fitted.r3,
        ToleratedParts(ModelOf(Edition::E20).DescribeBoard(record.state), fitted.r3,
                       *fitted.partTolerance, SensorSupplyWiring::Ratiometric, {}),
        SensorSupplyWiring::Ratiometric);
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

// The same run of 1,000,000 boards on one thread without (0) and with (1) the histogram the sheet
// draws, 40 bins about the limit counted at both ends, side by side.
void BM_MonteCarloHistogram(benchmark::State& bench) {
    const DrawnBoardTrimmer boards = Boards();
    MonteCarloRequest request;
    request.boards = 1'000'000;
    request.threads = 1;
    request.distribution = Distribution::Normal;
    request.limitMillivolts = 100;
    if (bench.range(0) == 1) request.histogram = BinsAroundLimit(100);
    for (auto _ : bench) benchmark::DoNotOptimize(RunMonteCarlo(boards, request).lo->mean);
    bench.SetItemsProcessed(bench.iterations() * 1'000'000);
    bench.SetLabel(bench.range(0) == 1 ? "with histogram" : "without");
}
BENCHMARK(BM_MonteCarloHistogram)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The README's worked example (edition 20 at 350 ft, the best two-part E96 R3, every part at its
// default tolerance), calibrated at 1013 hPa with the select-on-test table, on the careful bench.
struct Calibrated {
    DesignRecord record;
    DrawnBoardTrimmer boards;
    CalibrationProcedure testPressure, selectOnTest;
};

const Calibrated& Example() {
    static const Calibrated example = [] {
        DesignRecord r;
        r.typed = InitialEntryTexts();
        r.typed.Elevation = "350";
        DesignRequest request;
        request.standard.series = Series::E96;
        request.standard.r3Parts = 2;
        request.calibration.testPressure = ReadTyped("1013hPa", "test pressure");
        request.calibration.selectOnTest = true;
        const CircuitModel& model = ModelOf(Edition::E20);
        RunDesign(r, model, request, false);
        const FittedR3 fitted = r.calibration->fitted;
        std::vector<ToleratedPart> parts =
            ToleratedParts(model.DescribeBoard(r.state), fitted.r3, *fitted.partTolerance,
                           SensorSupplyWiring::Ratiometric, {});
        const double replacement = ReplacementTolerance(parts);
        Calibration atTest = *r.calibration;
        atTest.selectOnTest.reset();
        return Calibrated{
            r,
            DrawnBoardTrimmer(r.state, model, fitted.r3, std::move(parts),
                              SensorSupplyWiring::Ratiometric),
            CalibrationProcedure(r.state, model, atTest, kCarefulBench, replacement),
            CalibrationProcedure(r.state, model, *r.calibration, kCarefulBench, replacement)};
    }();
    return example;
}

// A Monte Carlo of 100,000 boards of the worked example on one thread, each board trimmed at the
// design point (0), calibrated at the test pressure (1) or with select on test (2), side by side.
void BM_CalibratedMonteCarlo(benchmark::State& bench) {
    const Calibrated& example = Example();
    MonteCarloRequest request;
    request.boards = 100'000;
    request.threads = 1;
    request.distribution = Distribution::Normal;
    request.limitMillivolts = 34.45;
    const BoardCalibration* procedures[] = {nullptr, &example.testPressure, &example.selectOnTest};
    request.calibration = procedures[bench.range(0)];
    for (auto _ : bench) benchmark::DoNotOptimize(RunMonteCarlo(example.boards, request).lo->mean);
    bench.SetItemsProcessed(bench.iterations() * 100'000);
    bench.SetLabel(std::string(ProcedureName(request.calibration == nullptr
                                                 ? Procedure::DesignPoint
                                                 : request.calibration->procedure())));
}
BENCHMARK(BM_CalibratedMonteCarlo)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same 100,000 boards, each calibrated as BM_CalibratedMonteCarlo's of the same argument at
// 25 degrees C, then read in service at 0 and at 40 degrees C a year later, every part moved by
// its default coefficient and drift (drawn from streams of their own); beside the bench's run
// above, in the same program and the same run.
void BM_ServiceMonteCarlo(benchmark::State& bench) {
    const Calibrated& example = Example();
    std::vector<ToleratedPart> parts = example.boards.Parts();
    SetServiceCoefficients(parts, SensorSupplyWiring::Ratiometric, {}, {});
    const FittedR3 fitted = example.record.calibration->fitted;
    const DrawnBoardTrimmer boards(example.record.state, ModelOf(Edition::E20), fitted.r3,
                                   std::move(parts), SensorSupplyWiring::Ratiometric);
    const ServiceConditions at{.loCelsius = 0, .hiCelsius = 40, .years = 1};
    MonteCarloRequest request;
    request.boards = 100'000;
    request.threads = 1;
    request.distribution = Distribution::Normal;
    request.limitMillivolts = 34.45;
    const BoardCalibration* procedures[] = {nullptr, &example.testPressure, &example.selectOnTest};
    request.calibration = procedures[bench.range(0)];
    for (auto _ : bench) {
        benchmark::DoNotOptimize(RunServiceMonteCarlo(boards, at, request).lo->mean);
    }
    bench.SetItemsProcessed(bench.iterations() * 100'000);
    bench.SetLabel(std::string(ProcedureName(request.calibration == nullptr
                                                 ? Procedure::DesignPoint
                                                 : request.calibration->procedure())));
}
BENCHMARK(BM_ServiceMonteCarlo)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace velmarq::designer
