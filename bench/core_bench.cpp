// Costs of the design core: a whole Calculate from a stale record, the design math alone, and
// the text work of the results box.
#include <benchmark/benchmark.h>

#include <string>

#include "design_iteration.h"
#include "edition20_model.h"
#include "edition30_model.h"
#include "entry_conversion.h"
#include "results_text.h"

namespace velmarq {
namespace {

const EntryTexts kEntries = InitialEntryTexts();

// A Calculate as the window runs it: six passes, each building the results text.
template <class Model>
void BM_CalculateWithResultsText(benchmark::State& bench) {
    const Model model;
    std::string shown;
    for (auto _ : bench) {
        DesignState state;
        Calculate(state, kEntries, model,
                  [&](const DesignState& s) { shown = BuildResultsText(s); });
        benchmark::DoNotOptimize(shown.data());
    }
}
BENCHMARK(BM_CalculateWithResultsText<Edition20Model>)->Name("CalculateWithResultsText/edition20");
BENCHMARK(BM_CalculateWithResultsText<Edition30Model>)->Name("CalculateWithResultsText/edition30");

// The design math alone: Initialize and six passes, with an empty display step.
template <class Model>
void BM_DesignPasses(benchmark::State& bench) {
    const Model model;
    const DisplayStep nothing = [](const DesignState&) {};
    for (auto _ : bench) {
        DesignState state;
        Calculate(state, kEntries, model, nothing);
        benchmark::DoNotOptimize(state.NextWiper);
    }
}
BENCHMARK(BM_DesignPasses<Edition20Model>)->Name("DesignPasses/edition20");
BENCHMARK(BM_DesignPasses<Edition30Model>)->Name("DesignPasses/edition30");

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
    Calculate(state, kEntries, Edition20Model(), [](const DesignState&) {});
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
