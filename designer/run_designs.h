#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/circuit_model.h"
#include "designer/design_record.h"
#include "designer/record_writer.h"
#include "designer/site_list.h"
#include "designer/sweep.h"

namespace velmarq::designer {

struct RunCounts {
    std::uint64_t rows = 0;
    std::uint64_t faulted = 0;
};

// Called with each design once it is written (for a picture of the run); may be empty.
using RecordSeen = std::function<void(const DesignRecord&)>;

// Designs every row of `sweep` in order and hands each to `writer`, one at a time: a row that
// faults is written with its fault and the run goes on.
RunCounts RunSweep(const Sweep& sweep, const CircuitModel& model,
                   const StandardValueRequest& request, RecordWriter& writer,
                   const RecordSeen& seen);

// The next row of a site list into `row`, false at its end: SiteListReader::Next, or rows that
// were read before the run.
using NextSiteRow = std::function<bool(SiteRow&)>;

// The same for every row of a site list; `malformedLine` hears of each line that gave no entries
// (its line number and why) as it is met.
RunCounts RunSiteList(const NextSiteRow& next, const CircuitModel& model,
                      const StandardValueRequest& request, RecordWriter& writer,
                      const std::function<void(std::uint64_t, const std::string&)>& malformedLine,
                      const RecordSeen& seen);

}  // namespace velmarq::designer
