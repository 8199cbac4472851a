// Costs of the design core: a whole Calculate from a stale record, the design math alone, and
// the text work of the results box.
#include <benchmark/benchmark.h>

#include <functional>
#include <string>

#include "core/design_iteration.h"
#include "core/edition_models.h"
#include "core/entry_conversion.h"
#include "core/results_text.h"

namespace velmarq {
namespace {

const EntryTexts kEntries = InitialEntryTexts();

// A Calculate as the window runs it: six passes, each building the results text.
void BM_CalculateWithResultsText(benchmark::State& bench, const CircuitModel& model) {
    std::string shown;
    for (auto _ : bench) {
        DesignState state;
        Calculate(state, kEntries, model,
                  [&](const DesignState& s) { shown = BuildResultsText(s); });
        benchmark::DoNotOptimize(shown.data());
    }
}

// The design math alone: Initialize and six passes, with an empty display step.
void BM_DesignPasses(benchmark::State& bench, const CircuitModel& model) {
    const DisplayStep nothing = [](const DesignState&) {};
    for (auto _ : bench) {
        DesignState state;
        Calculate(state, kEntries, model, nothing);
        benchmark::DoNotOptimize(state.NextWiper);
    }
}
// Both per-edition benchmarks for every edition of the list, named ".../edition20".
const bool kRegisteredPerEdition = [] {
    for (const Edition edition : kEditions) {
        const std::string suffix = "/edition" + std::to_string(EditionNumber(edition));
        const CircuitModel& model = ModelOf(edition);
        benchmark::RegisterBenchmark(("CalculateWithResultsText" + suffix).c_str(),
                                     BM_CalculateWithResultsText, std::cref(model));
        benchmark::RegisterBenchmark(("DesignPasses" + suffix).c_str(), BM_DesignPasses,
                                     std::cref(model));
    }
    return true;
}();

void BM_FormatMasked(benchmark::State& bench) {
    double value = 3420.4751;
    for (auto _ : bench) {
        benchmark::DoNotOptimize(value);
        std::string text = FormatMasked(value, kFourPlacesMask);
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_FormatMasked);

void BM_BuildResultsText(benchmark::State& bench) {
    DesignState state;
    Calculate(state, kEntries, ModelOf(kEditions[0]), [](const DesignState&) {});
    for (auto _ : bench) {
        std::string text = BuildResultsText(state);
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_BuildResultsText);

void BM_ParseEntry(benchmark::State& bench) {
    const std::string text = "1.25";
    for (auto _ : bench) {
        benchmark::DoNotOptimize(ParseEntry(text, "LoVolt"));
    }
}
BENCHMARK(BM_ParseEntry);

}  // namespace
}  // namespace velmarq
