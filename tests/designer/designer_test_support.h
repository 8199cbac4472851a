#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/edition_models.h"
#include "designer/design_record.h"

namespace velmarq::designer::testing {

// A design as velmarq-design runs it from entries typed as `typed`.
inline DesignRecord Designed(Edition edition, const EntryTexts& typed,
                             const StandardValueRequest& request = {}) {
    DesignRecord record;
    record.typed = typed;
    RunDesign(record, ModelOf(edition), request, true);
    return record;
}

// A test's name for a design of `edition` from `e`, that ctest -R can pick:
// "edition20_0ft_28to31inHg_1p25to8p25V".
inline std::string EditionEntriesName(Edition edition, const EntryTexts& e) {
    std::string name = "edition" + std::to_string(EditionNumber(edition)) + "_" + e.Elevation +
                       "ft_" + e.LoBaro + "to" + e.HiBaro + "inHg_" + e.LoVolt + "to" + e.HiVolt +
                       "V";
    for (char& c : name) {
        if (c == '.') c = 'p';
        if (c == '-') c = 'm';
    }
    return name;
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
