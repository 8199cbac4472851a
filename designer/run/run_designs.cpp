#include "designer/run/run_designs.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "designer/run/ordered_parallel_map.h"

namespace velmarq::designer {

namespace {

// Rows cross from thread to thread in batches, so that a hand-over, some microseconds, is small
// beside the designs of a batch (one to two microseconds a row), while the text of a batch stays
// small: at most two batches a thread are in flight. Measured on eight threads, batches of 32
// rows cost a sweep a tenth more time than batches of 64, and batches of 128 a third more
// memory in JSON for a few percent of time.
constexpr std::size_t kBatchRows = 64;

// Rows that take milliseconds each (a tolerance analysis, a search of three parts) cross one at
// a time: a hand-over is nothing beside them, and the rows written, and the progress line with
// them, move on as each row is done rather than once a batch of 64 is.
std::size_t BatchRowsFor(const DesignRequest& request) {
    return request.tolerance.any() || request.standard.r3Parts >= 3 ? 1 : kBatchRows;
}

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
    std::vector<SiteRow> sites;           // a site list's rows, as read
    std::unique_ptr<BatchKeeper> keeper;  // what the caller keeps of the rows, if anything
    OutputSink text;                      // in memory
    std::unique_ptr<RecordWriter> writer;
    bool primed = false;
    // Counted where the rows are designed: the stage that joins the batches in order then reads
    // the rows only for a caller that asks for them.
    std::size_t faulted = 0;
    bool anyMalformed = false;
    WarningTally warnings;
};

// A record of its own for each thread to design its rows in, unless the keeper keeps them: the
// same memory row after row stays in the thread's cache, where a batch's records would come from
// whichever thread had the batch before.
struct alignas(64) Scratch {
    DesignRecord record;
};

// One run of many designs through the threads.
class BatchRun {
  public:
    // `keeper`: what the caller keeps of each batch's rows until it is joined, if anything.
    BatchRun(const CircuitModel& model, const DesignRequest& request, const RunOutput& output,
             unsigned threads, const MakeBatchKeeper& keeper)
        : model_(model),
          request_(request),
          output_(output),
          // More threads than cores run no faster, and each would only hold batches in memory.
          threads_(std::clamp(threads, 1U, EveryCore())),
          rows_(BatchRowsFor(request)),
          scratch_(threads_) {
        // Two batches a thread keep every thread busy while the others wait for their turn to
        // be joined. Batches that keep their rows may cost a kilobyte and more a row, and their
        // rows take longer (a picture asks for the standard values): one a thread and two over do.
        batches_.resize(keeper ? threads_ + 2 : 2 * static_cast<std::size_t>(threads_));
        for (Batch& batch : batches_) {
            // Begun as the run's own writer is, for what a writer learns of the layout there
            // (the columns of a faulted CSV row); its header is dropped.
            batch.writer = output_.makeWriter(batch.text);
            batch.writer->Begin();
            batch.text.text().clear();
            if (keeper) batch.keeper = keeper();
        }
    }

    // The most rows a batch holds.
    std::size_t BatchRows() const { return rows_; }

    // Runs the batches that `fill` makes; `prepare` makes row `i` of a batch ready in `record`
    // on its thread before it is designed: its entries, and a site list's line and site.
    // `joined` hears of every row of a batch, in order, as the batch is joined to the output.
    RunCounts Run(const std::function<bool(Batch&)>& fill,
                  const std::function<void(const Batch&, std::size_t, DesignRecord&)>& prepare,
                  const std::function<void(const Batch&, std::size_t)>& joined = {}) {
        RunCounts counts;
        const bool withText = output_.writer.NeedsResultsText();
        OrderedParallelMap(
            threads_, batches_, fill,
            [&](Batch& batch, unsigned worker) {
                batch.faulted = 0;
                batch.anyMalformed = false;
                batch.warnings = {};
                for (std::size_t i = 0; i < batch.size; ++i) {
                    DesignRecord* kept = batch.keeper ? batch.keeper->RecordFor(i) : nullptr;
                    DesignRecord& record = kept != nullptr ? *kept : scratch_[worker].record;
                    prepare(batch, i, record);
                    RunDesign(record, model_, request_, withText);
                    if (batch.keeper) batch.keeper->Keep(i, record);
                    if (record.Faulted()) ++batch.faulted;
                    if (!record.malformed.empty()) batch.anyMalformed = true;
                    batch.warnings.Add(record.warnings);
                    if (batch.first + i == 0) {
                        first_ = record;  // the run's first row: see Batch
                        continue;
                    }
                    if (!batch.primed) {
                        batch.writer->Write(record);
                        batch.text.text().clear();
                        batch.primed = true;
                    }
                    batch.writer->Write(record);
                }
            },
            [&](Batch& batch) {
                if (batch.first == 0 && batch.size > 0) output_.writer.Write(first_);
                output_.sink.text() += batch.text.text();
                batch.text.text().clear();
                output_.sink.Commit();
                counts.rows += batch.size;
                counts.faulted += batch.faulted;
                counts.warnings.Merge(batch.warnings);
                if (joined) {
                    for (std::size_t i = 0; i < batch.size; ++i) joined(batch, i);
                }
                if (batch.keeper) batch.keeper->Seen(batch.size);
                if (output_.written) output_.written(counts.rows);
            });
        return counts;
    }

  private:
    const CircuitModel& model_;
    const DesignRequest& request_;
    const RunOutput& output_;
    unsigned threads_;
    std::size_t rows_;  // to a batch, at most
    std::vector<Scratch> scratch_;
    std::vector<Batch> batches_;
    DesignRecord first_;
};

}  // namespace

RunCounts RunSweep(const Sweep& sweep, const CircuitModel& model, const DesignRequest& request,
                   const RunOutput& output, unsigned threads, const MakeBatchKeeper& keeper) {
    std::uint64_t next = 0;
    BatchRun run(model, request, output, threads, keeper);
    return run.Run(
        [&](Batch& batch) {
            if (next == sweep.size()) return false;
            batch.first = next;
            batch.size = static_cast<std::size_t>(
                std::min<std::uint64_t>(run.BatchRows(), sweep.size() - next));
            next += batch.size;
            return true;
        },
        [&](const Batch& batch, std::size_t i, DesignRecord& record) {
            sweep.RowAt(batch.first + i, record.typed);
            record.numbers = sweep.NumbersAt(batch.first + i);
        });
}

RunCounts RunSiteList(const NextSiteRow& nextRow, const CircuitModel& model,
                      const DesignRequest& request, const RunOutput& output, unsigned threads,
                      const std::function<void(std::uint64_t, const std::string&)>& malformedLine,
                      const MakeBatchKeeper& keeper, const PrepareSiteRow& prepareRow) {
    std::uint64_t next = 0;
    // A list that cannot be read on stops the run after the rows read before it, which are
    // designed and written first: the error is held until then.
    std::exception_ptr broken;
    BatchRun run(model, request, output, threads, keeper);
    RunCounts counts = run.Run(
        [&](Batch& batch) {
            if (broken) return false;
            batch.first = next;
            batch.size = 0;
            batch.sites.resize(run.BatchRows());
            try {
                while (batch.size < run.BatchRows() && nextRow(batch.sites[batch.size])) {
                    ++batch.size;
                }
            } catch (...) {
                broken = std::current_exception();
            }
            next += batch.size;
            return batch.size > 0;
        },
        [&](const Batch& batch, std::size_t i, DesignRecord& record) {
            const SiteRow& row = batch.sites[i];
            record.line = row.line;
            record.site = row.site;
            record.boards = row.boards;
            record.typed = row.typed;
            record.numbers.reset();  // read from its texts
            record.malformed = row.malformed;
            record.shared = nullptr;
            if (prepareRow) prepareRow(batch.first + i, record);
        },
        [&](const Batch& batch, std::size_t i) {
            const SiteRow& row = batch.sites[i];
            if (batch.anyMalformed && malformedLine && !row.malformed.empty()) {
                malformedLine(row.line, row.malformed);
            }
        });
    if (broken) std::rethrow_exception(broken);
    return counts;
}

}  // namespace velmarq::designer
