#include "designer/run_designs.h"

namespace velmarq::designer {

RunCounts RunSweep(const Sweep& sweep, const CircuitModel& model,
                   const StandardValueRequest& request, RecordWriter& writer,
                   const RecordSeen& seen) {
    RunCounts counts;
    DesignRecord record;
    const bool withText = writer.NeedsResultsText();
    for (std::uint64_t row = 0; row < sweep.size(); ++row) {
        record.typed = sweep.RowAt(row);
        RunDesign(record, model, request, withText);
        writer.Write(record);
        if (seen) seen(record);
        ++counts.rows;
        if (record.Faulted()) ++counts.faulted;
    }
    return counts;
}

RunCounts RunSiteList(const NextSiteRow& next, const CircuitModel& model,
                      const StandardValueRequest& request, RecordWriter& writer,
                      const std::function<void(std::uint64_t, const std::string&)>& malformedLine,
                      const RecordSeen& seen) {
    RunCounts counts;
    SiteRow row;
    DesignRecord record;
    const bool withText = writer.NeedsResultsText();
    while (next(row)) {
        record.line = row.line;
        record.site = std::move(row.site);
        record.typed = std::move(row.typed);
        record.malformed = std::move(row.malformed);
        if (!record.malformed.empty() && malformedLine) malformedLine(row.line, record.malformed);
        RunDesign(record, model, request, withText);
        writer.Write(record);
        if (seen) seen(record);
        ++counts.rows;
        if (record.Faulted()) ++counts.faulted;
    }
    return counts;
}

}  // namespace velmarq::designer
