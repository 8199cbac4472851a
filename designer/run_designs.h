#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/circuit_model.h"
#include "designer/design_record.h"
#include "designer/design_warnings.h"
#include "designer/output_sink.h"
#include "designer/record_writer.h"
#include "designer/site_list.h"
#include "designer/sweep.h"

namespace velmarq::designer {

struct RunCounts {
    std::uint64_t rows = 0;
    std::uint64_t faulted = 0;
    WarningTally warnings;  // of the rows, in their order
};

// Called with each design once it is written (for a picture of the run); may be empty.
using RecordSeen = std::function<void(const DesignRecord&)>;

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
RunCounts RunSweep(const Sweep& sweep, const CircuitModel& model,
                   const StandardValueRequest& request, const RunOutput& output, unsigned threads,
                   const RecordSeen& seen);

// The next row of a site list into `row`, false at its end: SiteListReader::Next, or rows that
// were read before the run.
using NextSiteRow = std::function<bool(SiteRow&)>;

// The same for every row of a site list; `malformedLine` hears of each line that gave no entries
// (its line number and why), in order.
RunCounts RunSiteList(const NextSiteRow& next, const CircuitModel& model,
                      const StandardValueRequest& request, const RunOutput& output,
                      unsigned threads,
                      const std::function<void(std::uint64_t, const std::string&)>& malformedLine,
                      const RecordSeen& seen);

}  // namespace velmarq::designer
