#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/circuit_model.h"
#include "designer/entries/site_list.h"
#include "designer/entries/sweep.h"
#include "designer/outputs/output_sink.h"
#include "designer/outputs/record_writer.h"
#include "designer/record/design_record.h"
#include "designer/record/design_warnings.h"

namespace velmarq::designer {

struct RunCounts {
    std::uint64_t rows = 0;
    std::uint64_t faulted = 0;
    WarningTally warnings;  // of the rows, in their order
};

// What a caller keeps of the rows of one batch of a run (for a picture, a sheet, a parts list),
// and hands on once they are written. A run makes a keeper for each batch it has in flight, so
// that what is kept grows with the threads and not with the rows.
class BatchKeeper {
  public:
    virtual ~BatchKeeper() = default;
    // The record that row `i` of the batch is designed in, on the thread that designs it: one of
    // the keeper's own, when it keeps whole records, or nullptr for one the thread reuses.
    virtual DesignRecord* RecordFor(std::size_t /*i*/) { return nullptr; }
    // Row `i` designed, on the same thread: what is wanted of it is kept.
    virtual void Keep(std::size_t i, const DesignRecord& record) = 0;
    // The batch's first `rows` rows are written, in the order of the batches: hands them on.
    virtual void Seen(std::size_t rows) = 0;
};
// Makes a keeper for a batch; an empty one keeps nothing.
using MakeBatchKeeper = std::function<std::unique_ptr<BatchKeeper>()>;

// Where the rows of a run go: `writer`, which writes onto `sink`, after its Begin and before its
// End. The threads other than the output's write their rows, in the same format and layout,
// through writers that `makeWriter` makes onto sinks in memory, whose text joins `sink` in order.
// `written`, when given, hears how many rows are written so far each time a batch of them is
// (for a progress line).
struct RunOutput {
    RecordWriter& writer;
    OutputSink& sink;
    std::function<std::unique_ptr<RecordWriter>(OutputSink&)> makeWriter;
    std::function<void(std::uint64_t)> written{};
};

// Designs every row of `sweep` on `threads` threads and writes each, in order: the output is the
// same byte for byte whatever the number of threads. A row that faults is written with its fault
// and the run goes on. Only a bounded number of rows is in flight at once, however long the
// sweep. Throws OutputError when the output cannot be written.
RunCounts RunSweep(const Sweep& sweep, const CircuitModel& model, const DesignRequest& request,
                   const RunOutput& output, unsigned threads, const MakeBatchKeeper& keeper);

// The next row of a site list into `row`, false at its end: SiteListReader::Next, or rows that
// were read before the run.
using NextSiteRow = std::function<bool(SiteRow&)>;

// What a row of a site list learns before it is designed, beyond its entries: `record` of the
// list's row `index` (from 0), on the thread that designs it.
using PrepareSiteRow = std::function<void(std::uint64_t index, DesignRecord& record)>;

// The same for every row of a site list; `malformedLine` hears of each line that gave no entries
// (its line number and why), in order.
RunCounts RunSiteList(const NextSiteRow& next, const CircuitModel& model,
                      const DesignRequest& request, const RunOutput& output, unsigned threads,
                      const std::function<void(std::uint64_t, const std::string&)>& malformedLine,
                      const MakeBatchKeeper& keeper, const PrepareSiteRow& prepareRow = {});

}  // namespace velmarq::designer
