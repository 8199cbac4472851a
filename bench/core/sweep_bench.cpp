// Costs of one row of a velmarq-design sweep: the design math of the row, writing it as CSV, and
// the whole row; each for rows that design and for rows that fault. bench/core/sweep_process.sh
// times the same sweeps as whole processes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "core/design_iteration.h"
#include "core/edition_models.h"
#include "designer/design_record.h"
#include "designer/record_writer.h"
#include "designer/sweep.h"

namespace velmarq::designer {
namespace {

// The million-design sweep of docs/performance.md: 1000 elevations by 1000 high volts.
EntryTexts GoodSweep() { return {"0:9990:10", "28", "31", "1.25", "5:9.995:0.005"}; }
// The same beyond the logarithm's limit (145492 ft): every row faults at PressureRatio.
EntryTexts FaultedSweep() { return {"145500:155490:10", "28", "31", "1.25", "5:9.995:0.005"}; }

const CircuitModel& Model() { return ModelOf(Edition::E20); }

// Cycles through the rows so that each iteration designs different entries.
struct Rows {
    explicit Rows(const EntryTexts& entries) : sweep(entries) {}
    Sweep sweep;
    std::uint64_t next = 0;
    EntryTexts Take() {
        EntryTexts row = sweep.RowAt(next);
        next = (next + 7919) % sweep.size();  // a prime stride: rows from all over the sweep
        return row;
    }
};

// The design math of a row: its entries made, converted and designed (Initialize and passes),
// or the fault that stopped it kept in the record.
void BM_SweepRowDesign(benchmark::State& bench, const EntryTexts& entries) {
    Rows rows(entries);
    DesignRecord record;
    for (auto _ : bench) {
        record.typed = rows.Take();
        RunDesign(record, Model(), {}, false);
        benchmark::DoNotOptimize(record.state.NextWiper);
    }
}
BENCHMARK_CAPTURE(BM_SweepRowDesign, good, GoodSweep());
BENCHMARK_CAPTURE(BM_SweepRowDesign, faulted, FaultedSweep());

// Writing a designed row as CSV, into a sink that goes to nowhere.
void BM_SweepRowCsv(benchmark::State& bench, const EntryTexts& entries) {
    Rows rows(entries);
    DesignRecord record;
    record.typed = rows.Take();
    RunDesign(record, Model(), {}, false);
    std::FILE* nowhere = std::fopen("/dev/null", "w");
    OutputSink sink(nowhere);
    auto writer = MakeRecordWriter(OutputFormat::Csv, {Edition::E20, false, false, {}}, sink);
    for (auto _ : bench) writer->Write(record);
    sink.Finish();
    std::fclose(nowhere);
}
BENCHMARK_CAPTURE(BM_SweepRowCsv, good, GoodSweep());
BENCHMARK_CAPTURE(BM_SweepRowCsv, faulted, FaultedSweep());

// A whole row, design and CSV, as the sweep runs it.
void BM_SweepRow(benchmark::State& bench, const EntryTexts& entries) {
    Rows rows(entries);
    DesignRecord record;
    std::FILE* nowhere = std::fopen("/dev/null", "w");
    OutputSink sink(nowhere);
    auto writer = MakeRecordWriter(OutputFormat::Csv, {Edition::E20, false, false, {}}, sink);
    for (auto _ : bench) {
        record.typed = rows.Take();
        RunDesign(record, Model(), {}, false);
        writer->Write(record);
    }
    sink.Finish();
    std::fclose(nowhere);
}
BENCHMARK_CAPTURE(BM_SweepRow, good, GoodSweep());
BENCHMARK_CAPTURE(BM_SweepRow, faulted, FaultedSweep());

}  // namespace
}  // namespace velmarq::designer
