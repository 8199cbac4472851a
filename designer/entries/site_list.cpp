#include "designer/entries/site_list.h"

#include <charconv>
#include <new>
#include <string_view>
#include <system_error>

#include "core/shown_text.h"
#include "designer/entries/entry_units.h"

namespace velmarq::designer {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr const char* kSiteColumn = "site";
constexpr const char* kBoardsColumn = "boards";
constexpr const char* kNoMemory = "there is not enough memory to read the line";

std::string Lowered(std::string_view text) {
    std::string result;
    for (char c : text) result += c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
    return result;
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

std::string Lines(std::uint64_t count) {
    return std::to_string(count) + (count == 1 ? " line" : " lines");
}

}  // namespace

SiteListReader::SiteListReader(std::istream& in, const std::string& name, Reallocate reallocate)
    : in_(in), name_(ShownText(name, kShowAll)) {
    csv_init(&parser_, CSV_STRICT | CSV_STRICT_FINI);
    if (reallocate) csv_set_realloc_func(&parser_, reallocate);
    try {
        ReadHeader();
    } catch (...) {
        csv_free(&parser_);  // no destructor runs for a constructor that throws
        throw;
    }
}

SiteListReader::~SiteListReader() { csv_free(&parser_); }

void SiteListReader::Refuse(std::uint64_t line, const std::string& why) const {
    throw SiteListError(name_ + ":" + std::to_string(line) + ": " + why);
}

// libcsv calls back from C: nothing may be thrown through it, so a failure is noted and
// reported once it has returned.
void SiteListReader::EndOfField(void* data, std::size_t size, void* self) {
    auto& reader = *static_cast<SiteListReader*>(self);
    Record& record = reader.current_;
    ++reader.fieldsThisLine_;
    ++record.fieldCount;
    if (size > kMostFieldBytes) reader.fieldTooLong_ = true;
    // A row wider than any header is malformed; only its count matters beyond that.
    if (record.fields.size() > kMostHeaderColumns) return;
    try {
        record.fields.emplace_back(static_cast<const char*>(data), size);
    } catch (const std::bad_alloc&) {
        reader.outOfMemory_ = true;
    }
}

void SiteListReader::EndOfRecord(int /*terminator*/, void* self) {
    auto& reader = *static_cast<SiteListReader*>(self);
    try {
        reader.ready_.push_back(std::move(reader.current_));
    } catch (const std::bad_alloc&) {
        reader.outOfMemory_ = true;
    }
    reader.current_ = Record{};
    reader.betweenRecords_ = true;
    reader.quotedFrom_ = 0;
}

// The next line into buffer_ with its line end (LF, CR LF or a lone CR); false at the end of
// the list. Byte by byte from the stream's buffer, which holds a block of the file: no line
// grows beyond the limit, and an exception from the buffer is a failed read, not an end.
bool SiteListReader::ReadLine() {
    using Traits = std::char_traits<char>;
    buffer_.clear();
    std::streambuf* in = in_.rdbuf();
    if (!in) return false;
    try {
        for (;;) {
            const Traits::int_type c = in->sbumpc();
            if (Traits::eq_int_type(c, Traits::eof())) return !buffer_.empty();
            if (buffer_.size() == kMostLineBytes) {
                Refuse(line_ + 1, "the line is longer than " + std::to_string(kMostLineBytes) +
                                      " bytes, the most that a line of a site list may hold");
            }
            buffer_ += Traits::to_char_type(c);
            if (c == '\n') return true;
            if (c == '\r') {
                if (Traits::eq_int_type(in->sgetc(), '\n')) buffer_ += char(in->sbumpc());
                return true;
            }
        }
    } catch (const SiteListError&) {
        throw;
    } catch (const std::bad_alloc&) {
        Refuse(line_ + 1, kNoMemory);
    } catch (const std::system_error& error) {
        Refuse(line_ + 1, "the site list could not be read further: " + error.code().message());
    } catch (const std::exception& error) {
        Refuse(line_ + 1, std::string("the site list could not be read further: ") + error.what());
    }
}

// Hands buffer_, one line, to libcsv and checks what it holds afterwards.
void SiteListReader::Parse() {
    const bool wasOpen = quotedFrom_ != 0;
    fieldsThisLine_ = 0;
    const std::size_t parsed =
        csv_parse(&parser_, buffer_.data(), buffer_.size(), EndOfField, EndOfRecord, this);
    const int error = parsed == buffer_.size() ? 0 : csv_error(&parser_);
    if (outOfMemory_ || error == CSV_ENOMEM || error == CSV_ETOOBIG) Refuse(line_, kNoMemory);
    // After a whole line, libcsv is inside a field only when a quoted field holds the line end.
    const bool open = error == 0 && parser_.quoted != 0;
    if (!open) {
        quotedFrom_ = 0;
    } else if (!wasOpen || fieldsThisLine_ > 0) {
        quotedFrom_ = line_;
    }
    if (fieldTooLong_ || (open && parser_.entry_pos > kMostFieldBytes)) {
        const std::string most = std::to_string(kMostFieldBytes) + " bytes";
        if (open && quotedFrom_ < line_) {
            Refuse(quotedFrom_, "the quoted field that begins on this line runs over " +
                                    Lines(line_ - quotedFrom_ + 1) + " and more than " + most +
                                    ", the most that a field may hold; is its closing quote "
                                    "missing?");
        }
        Refuse(line_, "a field is longer than " + most + ", the most that a field may hold");
    }
    if (error == 0) {
        // A line with nothing but blanks and its line end ends no record and starts none.
        if (current_.fields.empty() && !open &&
            Trimmed(buffer_).find_first_not_of("\r\n") == std::string_view::npos) {
            betweenRecords_ = true;
        }
        return;
    }
    // libcsv stops at the first byte that breaks the quoting; the rest of the line goes too, and
    // so do the earlier lines of a row that a quoted line break carried on to this one.
    Record broken;
    broken.line = current_.line;
    broken.malformed = "a quote inside an unquoted field, or text after a closing quote";
    if (current_.line < line_) {
        broken.malformed += ", on line " + std::to_string(line_) + "; the row took lines " +
                            std::to_string(current_.line) + " to " + std::to_string(line_) +
                            " (a quoted field holds their line breaks)";
    }
    if (!current_.fields.empty()) broken.fields.push_back(current_.fields.front());
    broken.fieldCount = broken.fields.size();
    ready_.push_back(std::move(broken));
    current_ = Record{};
    csv_fini(&parser_, nullptr, nullptr, nullptr);  // back to the start of a record
    betweenRecords_ = true;
    quotedFrom_ = 0;
}

// The end of the list: the last record, or a quoted field that was never closed.
void SiteListReader::Finish() {
    atEnd_ = true;
    const std::uint64_t quotedFrom = quotedFrom_ != 0 ? quotedFrom_ : line_;
    if (csv_fini(&parser_, EndOfField, EndOfRecord, this) == 0) {
        if (outOfMemory_) Refuse(line_, kNoMemory);
        return;
    }
    current_.malformed = "a quoted field is not closed: it begins on line " +
                         std::to_string(quotedFrom) + " and runs to the end of the list, " +
                         Lines(line_ - quotedFrom + 1);
    current_.fields.clear();
    current_.fieldCount = 0;
    ready_.push_back(std::move(current_));
    current_ = Record{};
}

void SiteListReader::FeedLine() {
    if (!ReadLine()) {
        Finish();
        return;
    }
    ++line_;
    if (line_ == 1 && buffer_.starts_with(kByteOrderMark)) buffer_.erase(0, kByteOrderMark.size());
    // A record that starts on this line: the line of a blank one is overwritten by the next.
    if (betweenRecords_) {
        current_.line = line_;
        recordBytes_ = 0;
    }
    betweenRecords_ = false;
    recordBytes_ += buffer_.size();
    if (recordBytes_ > kMostLineBytes) {
        Refuse(current_.line, "the row that begins on this line runs over " +
                                  Lines(line_ - current_.line + 1) + " and more than " +
                                  std::to_string(kMostLineBytes) +
                                  " bytes, the most that a row may hold; is a closing quote "
                                  "missing?");
    }
    Parse();
}

bool SiteListReader::ReadRecord(Record& record) {
    while (ready_.empty() && !atEnd_) FeedLine();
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
    if (header.fieldCount > kMostHeaderColumns) {
        Refuse(header.line, "the header row names " + std::to_string(header.fieldCount) +
                                " columns; a site list may have at most " +
                                std::to_string(kMostHeaderColumns));
    }
    headerWidth_ = header.fieldCount;
    std::string missing;
    std::size_t next = 0;  // into columns_
    const auto find = [&](const std::string& wanted) {
        int& column = columns_[next++];
        column = -1;
        for (std::size_t i = 0; i < header.fields.size(); ++i) {
            if (Lowered(Trimmed(header.fields[i])) != wanted) continue;
            if (column >= 0) {
                Refuse(header.line, "the header row names the column " + wanted +
                                        " twice (columns " + std::to_string(column + 1) + " and " +
                                        std::to_string(i + 1) + "); name each column once");
            }
            column = int(i);
        }
        if (column < 0) missing += missing.empty() ? wanted : ", " + wanted;
    };
    find(kSiteColumn);
    for (const EntryField& field : kEntryFields) find(SiteListColumn(field));
    for (std::size_t i = 0; i < header.fields.size(); ++i) {
        if (Lowered(Trimmed(header.fields[i])) != kBoardsColumn) continue;
        if (boardsColumn_ >= 0) {
            Refuse(header.line, std::string("the header row names the column ") + kBoardsColumn +
                                    " twice (columns " + std::to_string(boardsColumn_ + 1) +
                                    " and " + std::to_string(i + 1) + "); name each column once");
        }
        boardsColumn_ = int(i);
    }
    if (!missing.empty()) {
        throw SiteListError(name_ + ": the header row lacks the column" +
                            (missing.find(',') == std::string::npos ? " " : "s ") + missing +
                            "; it must name site, elevation, lo_baro, hi_baro, lo_volt and " +
                            "hi_volt");
    }
}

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
    if (record.fieldCount != headerWidth_) {
        row.malformed = "expected " + std::to_string(headerWidth_) + " fields as in the header, " +
                        "found " + std::to_string(record.fieldCount);
        return true;
    }
    std::size_t next = 1;  // columns_ after the site's
    for (const EntryField& field : kEntryFields) {
        row.typed.*field.text = record.fields[static_cast<std::size_t>(columns_[next++])];
    }
    if (boardsColumn_ >= 0) {
        const std::string_view text =
            Trimmed(record.fields[static_cast<std::size_t>(boardsColumn_)]);
        if (!text.empty()) {
            std::uint64_t boards = 0;
            const auto [end, error] =
                std::from_chars(text.data(), text.data() + text.size(), boards);
            if (error != std::errc{} || end != text.data() + text.size() || boards < 1 ||
                boards > kMostSiteBoards) {
                row.malformed = "the boards column holds \"" + ShownText(text) +
                                "\"; give the boards to build of the site, a whole number from 1 "
                                "to " +
                                std::to_string(kMostSiteBoards) + ", or leave it blank";
                return true;
            }
            row.boards = boards;
        }
    }
    return true;
}

}  // namespace velmarq::designer
