#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/edition_models.h"
#include "designer/design_record.h"
#include "designer/fitted_r3.h"
#include "designer/tolerances.h"
#include "designer/trimmed_board.h"

namespace velmarq::designer::testing {

// A design as velmarq-design runs it from entries typed as `typed`.
inline DesignRecord Designed(Edition edition, const EntryTexts& typed,
                             const StandardValueRequest& request = {}) {
    DesignRecord record;
    record.typed = typed;
    RunDesign(record, ModelOf(edition), request, true);
    return record;
}

// The parts varied on a designed record's board with R3 fitted as `request` picks it, each at its
// default tolerance.
inline std::vector<ToleratedPart> DefaultParts(const DesignRecord& record, Edition edition,
                                               const StandardValueRequest& request) {
    const FittedR3 fitted = ChooseFittedR3(record.state, request).value();
    return ToleratedParts(ModelOf(edition).DescribeBoard(record.state), fitted.r3,
                          fitted.partTolerance.value_or(SeriesTolerance(Series::E96)), {});
}

// `parts` with every part held exact but those named.
inline std::vector<ToleratedPart> Only(std::vector<ToleratedPart> parts,
                                       std::initializer_list<std::string_view> varied) {
    for (ToleratedPart& part : parts) {
        bool keep = false;
        for (const std::string_view name : varied) keep = keep || part.name == name;
        if (!keep) part.tolerance = 0;
    }
    return parts;
}

// The boards of a designed record with R3 fitted as `request` picks it, the parts as `parts`.
inline BoardTrimmer TrimmerOf(const DesignRecord& record, Edition edition,
                              const StandardValueRequest& request,
                              std::vector<ToleratedPart> parts) {
    return BoardTrimmer(record.state, ModelOf(edition),
                        ChooseFittedR3(record.state, request).value().r3, std::move(parts));
}

// A C stream that writes into memory (open_memstream), for an OutputSink under test.
class MemoryStream {
  public:
    MemoryStream() : stream_(open_memstream(&data_, &size_)) {}
    ~MemoryStream() {
        std::fclose(stream_);
        std::free(data_);  // open_memstream allocated it
    }
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    std::FILE* get() const { return stream_; }
    // What has been written so far.
    std::string Text() {
        std::fflush(stream_);
        return {data_, size_};
    }

  private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::FILE* stream_;
};

}  // namespace velmarq::designer::testing
