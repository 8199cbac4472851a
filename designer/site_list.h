#pragma once

#include <csv.h>

#include <array>
#include <cstdint>
#include <deque>
#include <istream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/entry_texts.h"

namespace velmarq::designer {

// A site list that cannot be read at all: no header, or a header without a needed column.
class SiteListError : public std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One row of a site list: the site's name and its five entries as typed, or what is wrong with
// the line.
struct SiteRow {
    std::uint64_t line = 0;  // the line of the file that the row starts on
    std::string site;
    EntryTexts typed;
    std::string malformed;  // empty for a good row; otherwise the reason, and `site` if known
};

// Reads a site list as CSV (RFC 4180: quoted fields with commas, quotes and line breaks inside,
// CRLF or LF line ends), one row at a time, from a header row naming the columns site,
// elevation, lo_baro, hi_baro, lo_volt and hi_volt in any order and case (further columns are
// ignored). A UTF-8 byte-order mark is skipped and blank lines are passed over. The parsing is
// libcsv's; this class feeds it line by line so that every row knows its line number, and starts
// afresh after a malformed line so that one bad line costs one row. What the rows mean is the
// caller's business.
class SiteListReader {
  public:
    // Reads the header. Throws SiteListError naming `name` (the file, or "standard input").
    SiteListReader(std::istream& in, std::string name);
    ~SiteListReader();
    SiteListReader(const SiteListReader&) = delete;
    SiteListReader& operator=(const SiteListReader&) = delete;

    // The next row into `row`; false at the end of the list.
    bool Next(SiteRow& row);

  private:
    struct Record {
        std::uint64_t line = 0;
        std::vector<std::string> fields;
        std::string malformed;
    };

    static void EndOfField(void* data, std::size_t size, void* self);
    static void EndOfRecord(int terminator, void* self);
    bool ReadRecord(Record& record);
    void FeedLine();
    void ReadHeader();

    std::istream& in_;
    std::string name_;
    csv_parser parser_{};
    std::deque<Record> ready_;
    Record current_;
    bool betweenRecords_ = true;
    std::uint64_t line_ = 0;
    bool atEnd_ = false;
    std::string buffer_;
    // The field index of the site's column, then of each entry's in the order of kEntryFields.
    std::array<int, 1 + std::size(kEntryFields)> columns_{};
    std::size_t headerWidth_ = 0;
};

}  // namespace velmarq::designer
