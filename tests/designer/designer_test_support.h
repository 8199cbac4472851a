#pragma once

#include <csv.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/edition_models.h"
#include "designer/design_record.h"
#include "designer/record_writer.h"

namespace velmarq::designer::testing {

// A design as velmarq-design runs it from entries typed as `typed`.
inline DesignRecord Designed(Edition edition, const EntryTexts& typed,
                             const StandardValueRequest& request = {}) {
    DesignRecord record;
    record.typed = typed;
    RunDesign(record, ModelOf(edition), request, true);
    return record;
}

// Writes `records` in `format` into a string, through a temporary file as the program writes its
// output.
inline std::string Written(OutputFormat format, const RunLayout& layout,
                           const std::vector<DesignRecord>& records) {
    std::FILE* file = std::tmpfile();
    {
        OutputSink sink(file);
        auto writer = MakeRecordWriter(format, layout, sink);
        writer->Begin();
        for (const DesignRecord& record : records) writer->Write(record);
        writer->End();
        sink.Finish();
    }
    std::string text(static_cast<std::size_t>(std::ftell(file)), '\0');
    std::rewind(file);
    text.resize(std::fread(text.data(), 1, text.size(), file));
    std::fclose(file);
    return text;
}

// The rows of CSV `text` as libcsv reads them, strictly, the header row first.
inline std::vector<std::vector<std::string>> CsvRows(const std::string& text) {
    struct Reading {
        std::vector<std::vector<std::string>> rows{1};
        static void Field(void* data, std::size_t size, void* self) {
            static_cast<Reading*>(self)->rows.back().emplace_back(static_cast<const char*>(data),
                                                                  size);
        }
        static void Row(int /*terminator*/, void* self) {
            static_cast<Reading*>(self)->rows.emplace_back();
        }
    } reading;
    csv_parser parser;
    csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI);
    const std::size_t parsed =
        csv_parse(&parser, text.data(), text.size(), Reading::Field, Reading::Row, &reading);
    const bool whole =
        parsed == text.size() && csv_fini(&parser, Reading::Field, Reading::Row, &reading) == 0;
    csv_free(&parser);
    reading.rows.pop_back();  // the row begun after the last line end
    if (!whole) reading.rows.clear();
    return reading.rows;
}

}  // namespace velmarq::designer::testing
