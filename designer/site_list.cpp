/*
 * Reads a site list in CSV form from a stream, row by row, through libcsv. The constructor reads
 * the header and maps the wanted columns to their positions; Next then turns each later record
 * into a SiteRow. Underneath, ReadRecord feeds lines to the parser until its callbacks have queued
 * a record in ready_. A bad header throws, while a bad row is returned with its malformed text
 * set, so reading can go on after it.
 */
#include "designer/site_list.h"

#include <string_view>

#include "designer/entry_units.h"

namespace velmarq::designer {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr const char* kSiteColumn = "site";

std::string Lowered(std::string_view text) {
    std::string result;
    // Only A to Z change; other bytes, those of UTF-8 sequences included, pass through whatever
    // the locale.
    for (char c : text) result += c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
    return result;
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

}  // namespace

SiteListReader::SiteListReader(std::istream& in, std::string name)
    : in_(in), name_(std::move(name)) {
    // CSV_STRICT makes misplaced quotes an error rather than text, and CSV_STRICT_FINI does the
    // same for a quoted field still open at the end; FeedLine depends on both.
    csv_init(&parser_, CSV_STRICT | CSV_STRICT_FINI);
    try {
        ReadHeader();
    } catch (...) {
        csv_free(&parser_);  // no destructor runs for a constructor that throws
        throw;
    }
}

SiteListReader::~SiteListReader() { csv_free(&parser_); }

void SiteListReader::EndOfField(void* data, std::size_t size, void* self) {
    auto& reader = *static_cast<SiteListReader*>(self);
    reader.current_.fields.emplace_back(static_cast<const char*>(data), size);
}

void SiteListReader::EndOfRecord(int /*terminator*/, void* self) {
    auto& reader = *static_cast<SiteListReader*>(self);
    reader.ready_.push_back(std::move(reader.current_));
    // A moved-from record has unspecified contents, so the next one starts from a fresh value.
    reader.current_ = Record{};
    reader.betweenRecords_ = true;
}

void SiteListReader::FeedLine() {
    if (!std::getline(in_, buffer_)) {
        atEnd_ = true;
        // Also completes a last record that has no line end, which arrives through the callbacks.
        if (csv_fini(&parser_, EndOfField, EndOfRecord, this) != 0) {
            current_.malformed = "a quoted field is not closed";
            current_.fields.clear();
            ready_.push_back(std::move(current_));
            current_ = Record{};
        }
        return;
    }
    ++line_;
    if (line_ == 1 && buffer_.starts_with(kByteOrderMark)) buffer_.erase(0, kByteOrderMark.size());
    // getline drops the line end, but the parser needs it to end a record or to keep it inside a
    // quoted field. At end of file there was none to restore.
    if (!in_.eof()) buffer_ += '\n';
    // A record that starts on this line: the line of a blank one is overwritten by the next.
    if (betweenRecords_) current_.line = line_;
    betweenRecords_ = false;
    const std::size_t parsed =
        csv_parse(&parser_, buffer_.data(), buffer_.size(), EndOfField, EndOfRecord, this);
    if (parsed == buffer_.size()) {
        // A line with nothing but blanks and its line end ends no record and starts none.
        if (current_.fields.empty() && parser_.quoted == 0 &&
            Trimmed(buffer_).find_first_not_of("\r\n") == std::string_view::npos) {
            betweenRecords_ = true;
        }
        return;
    }
    // libcsv stops at the first byte that breaks the quoting; the rest of the line goes too.
    Record broken;
    // This is the line where the quoting broke, even if the record began on an earlier one.
    broken.line = line_;
    broken.malformed = "a quote inside an unquoted field, or text after a closing quote";
    if (!current_.fields.empty()) broken.fields.push_back(current_.fields.front());
    ready_.push_back(std::move(broken));
    current_ = Record{};
    csv_fini(&parser_, nullptr, nullptr, nullptr);  // back to the start of a record
    betweenRecords_ = true;
}

bool SiteListReader::ReadRecord(Record& record) {
    while (ready_.empty() && !atEnd_) FeedLine();
    // The end of input alone is not enough to stop: records queued by the last call are still
    // handed out first.
    if (ready_.empty()) return false;
    record = std::move(ready_.front());
    ready_.pop_front();
    return true;
}

void SiteListReader::ReadHeader() {
    Record header;
    if (!ReadRecord(header) || !header.malformed.empty()) {
        throw SiteListError(name_ + ": no header row; the first line names the columns site, " +
                            "elevation, lo_baro, hi_baro, lo_volt and hi_volt");
    }
    headerWidth_ = header.fields.size();
    std::string missing;
    std::size_t next = 0;  // into columns_
    const auto find = [&](const std::string& wanted) {
        // Slot 0 is the site and the rest follow kEntryFields; Next reads them back in that same
        // order.
        int& column = columns_[next++];
        column = -1;
        for (std::size_t i = 0; i < header.fields.size(); ++i) {
            // The search doesn't stop at a match, so of two columns with the same name the later
            // one counts.
            if (Lowered(Trimmed(header.fields[i])) == wanted) column = int(i);
        }
        if (column < 0) missing += missing.empty() ? wanted : ", " + wanted;
    };
    find(kSiteColumn);
    for (const EntryField& field : kEntryFields) find(SiteListColumn(field));
    if (!missing.empty()) {
        throw SiteListError(name_ + ": the header row lacks the column" +
                            (missing.find(',') == std::string::npos ? " " : "s ") + missing +
                            "; it must name site, elevation, lo_baro, hi_baro, lo_volt and " +
                            "hi_volt");
    }
}

// True means a row was read, not that it is usable: callers must look at row.malformed before
// using row.typed.
bool SiteListReader::Next(SiteRow& row) {
    Record record;
    if (!ReadRecord(record)) return false;
    row = SiteRow{};
    row.line = record.line;
    row.malformed = std::move(record.malformed);
    const auto siteColumn = static_cast<std::size_t>(columns_[0]);
    if (!row.malformed.empty()) {
        // Of a line whose quoting broke, only the first field is known.
        if (siteColumn == 0 && !record.fields.empty()) row.site = record.fields[0];
        return true;
    }
    if (record.fields.size() > siteColumn) row.site = record.fields[siteColumn];
    // Equal width is what keeps every columns_ index below in range. The site is taken before this
    // test so that a row of the wrong width can still be named.
    if (record.fields.size() != headerWidth_) {
        row.malformed = "expected " + std::to_string(headerWidth_) + " fields as in the header, " +
                        "found " + std::to_string(record.fields.size());
        return true;
    }
    std::size_t next = 1;  // columns_ after the site's
    for (const EntryField& field : kEntryFields) {
        row.typed.*field.text = record.fields[static_cast<std::size_t>(columns_[next++])];
    }
    return true;
}

}  // namespace velmarq::designer
