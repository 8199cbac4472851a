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
#include "designer/entries/entry_units.h"

namespace velmarq::designer {

// What one site list may hold: a line (and a row, over the lines of quoted line breaks) of at
// most kMostLineBytes, a field of at most kMostFieldBytes, a header of at most
// kMostHeaderColumns columns. A list beyond them is refused with the line, so that reading one
// holds little more than a line in memory, whatever it is (/dev/zero, a quote never closed).
inline constexpr std::size_t kMostLineBytes = 65536;
inline constexpr std::size_t kMostFieldBytes = 4096;
inline constexpr std::size_t kMostHeaderColumns = 256;

// A site list that cannot be read on: no header, a header without a needed column or with one
// twice, a line beyond the limits, a read that failed, no memory left. The message names the
// list and, where there is one, the line.
class SiteListError : public std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One row of a site list: the site's name and its five entries as typed, or what is wrong with
// the line.
struct SiteRow {
    std::uint64_t line = 0;  // the line of the file that the row starts on
    std::string site;
    EntryTexts typed;
    std::uint64_t boards = 0;  // the optional column `boards`: how many to build; 0 when blank
    std::string malformed;     // empty for a good row; otherwise the reason, and `site` if known
};

// The most boards a site list's row may ask for.
inline constexpr std::uint64_t kMostSiteBoards = 1'000'000;

// Reads a site list as CSV (RFC 4180: quoted fields with commas, quotes and line breaks inside;
// lines end in LF, CR LF or a lone CR), one row at a time, from a header row naming the columns
// site, elevation, lo_baro, hi_baro, lo_volt and hi_volt once each, in any order and case, and
// optionally boards, the boards to build of each site, for the parts list (further columns are
// ignored). An entry's column may name its unit after an underscore (elevation_m, lo_baro_hpa):
// a number without a unit in it is then read, and shown as typed, with that unit. A header line
// that holds no comma but semicolons, or tabs, has its columns separated by them, as
// spreadsheets write CSV where the comma is the decimal separator. A UTF-8 byte-order mark is
// skipped and blank lines are passed over. The parsing is libcsv's; this class feeds it line by
// line so that every row knows its line number, and starts afresh after a malformed line so that
// one bad line costs one row (a row whose quoting breaks on a later line says which lines it
// took). What the rows mean is the caller's business.
//
// The stream's buffer is read directly, so that a failed read (an exception from the buffer,
// as a std::filebuf throws std::ios_base::failure with the system's reason) is a SiteListError
// and not taken for the end of the list.
class SiteListReader {
  public:
    // How libcsv grows its field buffer: std::realloc unless a test gives one that fails.
    using Reallocate = void* (*)(void*, std::size_t);

    // Reads the header. Throws SiteListError naming `name` (the file, or "standard input").
    SiteListReader(std::istream& in, const std::string& name, Reallocate reallocate = nullptr);
    ~SiteListReader();
    SiteListReader(const SiteListReader&) = delete;
    SiteListReader& operator=(const SiteListReader&) = delete;

    // The next row into `row`; false at the end of the list. Throws SiteListError.
    bool Next(SiteRow& row);

    // The units that the header's columns name: metric when one names a metric unit and none a
    // US one, the window's otherwise.
    UnitSystem HeaderUnits() const;
    // What separates the columns: ',', or ';' or '\t' as the header line shows them.
    char Separator() const { return separator_; }

  private:
    struct Record {
        std::uint64_t line = 0;
        std::vector<std::string> fields;  // the first kMostHeaderColumns + 1 of them
        std::size_t fieldCount = 0;       // all of them
        std::string malformed;
    };

    static void EndOfField(void* data, std::size_t size, void* self);
    static void EndOfRecord(int terminator, void* self);
    [[noreturn]] void Refuse(std::uint64_t line, const std::string& why) const;
    bool ReadLine();
    void Parse();
    void Finish();
    void FeedLine();
    bool ReadRecord(Record& record);
    void ReadHeader();

    std::istream& in_;
    std::string name_;  // as shown in messages
    csv_parser parser_{};
    std::deque<Record> ready_;
    Record current_;
    bool betweenRecords_ = true;
    std::uint64_t line_ = 0;
    bool atEnd_ = false;
    std::string buffer_;
    std::size_t recordBytes_ = 0;   // of the record being read, over its lines so far
    std::uint64_t quotedFrom_ = 0;  // the line where the open quoted field began; 0 for none
    std::size_t fieldsThisLine_ = 0;
    bool fieldTooLong_ = false;
    bool outOfMemory_ = false;  // in a callback, which must not throw through libcsv
    // The field index of the site's column, then of each entry's in the order of kEntryFields.
    std::array<int, 1 + std::size(kEntryFields)> columns_{};
    int boardsColumn_ = -1;  // none
    std::size_t headerWidth_ = 0;
    // The unit that the header names for each entry's column, in the order of kEntryFields;
    // empty for a column without one.
    std::array<std::string_view, std::size(kEntryFields)> headerUnits_{};
    char separator_ = ',';
};

}  // namespace velmarq::designer
