#pragma once

#include <csv.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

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

// The rows of a CSV text as libcsv reads them (RFC 4180, strict), the header first; the designer's
// own quoting is not used to read what it wrote.
inline std::vector<std::vector<std::string>> ParseCsv(const std::string& text) {
    struct Rows {
        std::vector<std::vector<std::string>> rows{{}};
    } rows;
    csv_parser parser{};
    csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI | CSV_APPEND_NULL);
    const auto field = [](void* data, std::size_t size, void* self) {
        static_cast<Rows*>(self)->rows.back().emplace_back(static_cast<const char*>(data), size);
    };
    const auto record = [](int, void* self) { static_cast<Rows*>(self)->rows.emplace_back(); };
    csv_parse(&parser, text.data(), text.size(), field, record, &rows);
    csv_fini(&parser, field, record, &rows);
    csv_free(&parser);
    rows.rows.pop_back();  // the one opened after the last record
    return rows.rows;
}

}  // namespace velmarq::designer::testing
