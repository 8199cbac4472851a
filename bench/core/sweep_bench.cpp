// Costs of one row of a velmarq-design sweep: the design math of the row, writing it as CSV or
// JSON, and the whole row in each. bench/core/sweep_process.sh times the same sweep as a whole
// process.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/design_iteration.h"
#include "core/edition_models.h"
#include "designer/entries/sweep.h"
#include "designer/outputs/record_writer.h"
#include "designer/outputs/writer_for_format.h"
#include "designer/record/design_record.h"

namespace velmarq::designer {
namespace {

// The million-design sweep of docs/performance.md: 1000 elevations by 1000 high volts.
EntryTexts SweepEntries() { return {"0:9990:10", "28", "31", "1.25", "5:9.995:0.005"}; }
// The same beyond the logarithm's limit (145492 ft): every row faults at PressureRatio.
EntryTexts FaultedSweep() { return {"145500:155490:10", "28", "31", "1.25", "5:9.995:0.005"}; }

const CircuitModel& Model() { return ModelOf(Edition::E20); }

// Cycles through the rows so that each iteration designs different entries.
struct Rows {
    explicit Rows(const EntryTexts& entries = SweepEntries()) : sweep(entries) {}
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
BENCHMARK_CAPTURE(BM_SweepRowDesign, good, SweepEntries());
BENCHMARK_CAPTURE(BM_SweepRowDesign, faulted, FaultedSweep());

// Writing designed rows in `format`, into a sink that goes to nowhere: a thousand rows of the
// sweep in its own order, designed beforehand with what that format needs (the results text for
// JSON), written over and over.
void WriteRow(benchmark::State& bench, OutputFormat format) {
    std::FILE* nowhere = std::fopen("/dev/null", "w");
    OutputSink sink(nowhere);
    auto writer = MakeRecordWriter(format, {Edition::E20, false, false, {}}, sink);
    const Sweep sweep(SweepEntries());
    std::vector<DesignRecord> records(1000);
    for (std::size_t row = 0; row < records.size(); ++row) {
        records[row].typed = sweep.RowAt(row);
        RunDesign(records[row], Model(), {}, writer->NeedsResultsText());
    }
    writer->Begin();
    std::size_t next = 0;
    for (auto _ : bench) {
        writer->Write(records[next]);
        next = next + 1 == records.size() ? 0 : next + 1;
    }
    writer->End();
    sink.Finish();
    std::fclose(nowhere);
}
void BM_SweepRowCsv(benchmark::State& bench) { WriteRow(bench, OutputFormat::Csv); }
void BM_SweepRowJson(benchmark::State& bench) { WriteRow(bench, OutputFormat::Json); }
BENCHMARK(BM_SweepRowCsv);
BENCHMARK(BM_SweepRowJson);

// A whole row, design and output, as the sweep runs it.
void WholeRow(benchmark::State& bench, OutputFormat format,
              const EntryTexts& entries = SweepEntries()) {
    Rows rows(entries);
    DesignRecord record;
    std::FILE* nowhere = std::fopen("/dev/null", "w");
    OutputSink sink(nowhere);
    auto writer = MakeRecordWriter(format, {Edition::E20, false, false, {}}, sink);
    const bool withText = writer->NeedsResultsText();
    writer->Begin();
    for (auto _ : bench) {
        record.typed = rows.Take();
        RunDesign(record, Model(), {}, withText);
        writer->Write(record);
    }
    writer->End();
    sink.Finish();
    std::fclose(nowhere);
}
void BM_SweepRow(benchmark::State& bench) { WholeRow(bench, OutputFormat::Csv); }
void BM_SweepRowAsJson(benchmark::State& bench) { WholeRow(bench, OutputFormat::Json); }
BENCHMARK(BM_SweepRow);
BENCHMARK(BM_SweepRowAsJson);
void BM_SweepRowFaulted(benchmark::State& bench) {
    WholeRow(bench, OutputFormat::Csv, FaultedSweep());
}
BENCHMARK(BM_SweepRowFaulted);

}  // namespace
}  // namespace velmarq::designer
