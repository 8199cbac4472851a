#include "designer/run_designs.h"

#include <algorithm>
#include <vector>

#include "designer/ordered_parallel_map.h"

namespace velmarq::designer {

namespace {

// Rows cross from thread to thread in batches, so that a hand-over, a few microseconds, is small
// beside the designs of a batch (one to two microseconds a row) and the text of a batch stays
// small: at most two batches a thread are in flight.
constexpr std::size_t kBatchRows = 32;

// A batch of rows in flight: designed and written on one thread, its text joined to the output
// in order on another.
//
// The writers keep one thing from row to row: whether a row has been written before (the
// separators of JSON and text). So the run's first row is written by the run's own writer, as
// the output is joined, and each batch's writer writes its first row twice, the first time for
// nothing, before it writes rows for the output: every row then comes out as the one writer of a
// single thread would have written it.
//
// Each batch has cache lines of its own: its thread writes it row by row, and a neighbour on the
// same line would make every other thread's writes wait.
struct alignas(64) Batch {
    std::uint64_t first = 0;  // the run's index of its first row
    std::size_t size = 0;
    std::vector<DesignRecord> records = std::vector<DesignRecord>(kBatchRows);
    OutputSink text;  // in memory
    std::unique_ptr<RecordWriter> writer;
    bool primed = false;
};

// One run of many designs through the threads.
class BatchRun {
  public:
    BatchRun(const CircuitModel& model, const StandardValueRequest& request,
             const RunOutput& output, unsigned threads)
        : model_(model), request_(request), output_(output), threads_(std::max(threads, 1U)) {
        // More threads than cores run no faster, and each would only hold batches in memory.
        batches_.resize(2 * static_cast<std::size_t>(std::min(threads_, EveryCore())));
        for (Batch& batch : batches_) batch.writer = output_.makeWriter(batch.text);
    }

    // Runs the batches that `fill` makes; `prepare` readies a row of a batch on its thread before
    // it is designed (the sweep makes its entries there).
    RunCounts Run(const std::function<bool(Batch&)>& fill,
                  const std::function<void(Batch&, std::size_t)>& prepare,
                  const std::function<void(const DesignRecord&)>& joined) {
        RunCounts counts;
        const bool withText = output_.writer.NeedsResultsText();
        OrderedParallelMap(
            threads_, batches_, fill,
            [&](Batch& batch) {
                for (std::size_t i = 0; i < batch.size; ++i) {
                    if (prepare) prepare(batch, i);
                    RunDesign(batch.records[i], model_, request_, withText);
                    if (batch.first + i == 0) continue;  // the run's first row: see Batch
                    if (!batch.primed) {
                        batch.writer->Write(batch.records[i]);
                        batch.text.text().clear();
                        batch.primed = true;
                    }
                    batch.writer->Write(batch.records[i]);
                }
            },
            [&](Batch& batch) {
                if (batch.first == 0 && batch.size > 0) {
                    output_.writer.Write(batch.records[0]);
                }
                output_.sink.text() += batch.text.text();
                batch.text.text().clear();
                output_.sink.Commit();
                for (std::size_t i = 0; i < batch.size; ++i) {
                    const DesignRecord& record = batch.records[i];
                    if (joined) joined(record);
                    ++counts.rows;
                    if (record.Faulted()) ++counts.faulted;
                }
            });
        return counts;
    }

  private:
    const CircuitModel& model_;
    const StandardValueRequest& request_;
    const RunOutput& output_;
    unsigned threads_;
    std::vector<Batch> batches_;
};

}  // namespace

RunCounts RunSweep(const Sweep& sweep, const CircuitModel& model,
                   const StandardValueRequest& request, const RunOutput& output, unsigned threads,
                   const RecordSeen& seen) {
    std::uint64_t next = 0;
    return BatchRun(model, request, output, threads)
        .Run(
            [&](Batch& batch) {
                if (next == sweep.size()) return false;
                batch.first = next;
                batch.size = static_cast<std::size_t>(
                    std::min<std::uint64_t>(kBatchRows, sweep.size() - next));
                next += batch.size;
                return true;
            },
            [&](Batch& batch, std::size_t i) {
                batch.records[i].typed = sweep.RowAt(batch.first + i);
            },
            seen);
}

RunCounts RunSiteList(SiteListReader& sites, const CircuitModel& model,
                      const StandardValueRequest& request, const RunOutput& output,
                      unsigned threads,
                      const std::function<void(std::uint64_t, const std::string&)>& malformedLine) {
    std::uint64_t next = 0;
    SiteRow row;
    return BatchRun(model, request, output, threads)
        .Run(
            [&](Batch& batch) {
                batch.first = next;
                batch.size = 0;
                while (batch.size < kBatchRows && sites.Next(row)) {
                    DesignRecord& record = batch.records[batch.size++];
                    record.line = row.line;
                    record.site = std::move(row.site);
                    record.typed = std::move(row.typed);
                    record.malformed = std::move(row.malformed);
                }
                next += batch.size;
                return batch.size > 0;
            },
            {},
            [&](const DesignRecord& record) {
                if (!record.malformed.empty() && malformedLine) {
                    malformedLine(record.line, record.malformed);
                }
            });
}

}  // namespace velmarq::designer
