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

// The separator of a site list's columns, from its header line: the comma, unless the line holds
// none outside quotes but semicolons, or tabs.
char HeaderSeparator(std::string_view line) {
    bool quoted = false;
    std::size_t semicolons = 0;
    std::size_t tabs = 0;
    for (const char c : line) {
        if (c == '"') quoted = !quoted;
        if (quoted) continue;
        if (c == ',') return ',';
        semicolons += c == ';' ? 1 : 0;
        tabs += c == '\t' ? 1 : 0;
    }
    if (semicolons > 0) return ';';
    return tabs > 0 ? '\t' : ',';
}

// The columns as a site list's header must name them, for the messages.
constexpr const char* kWantedColumns =
    "site, elevation, lo_baro, hi_baro, lo_volt and hi_volt, in any order, each entry's name "
    "optionally with its unit (elevation_m, lo_baro_hpa); further columns are ignored";

// The header's fields as found, each quoted and shown safely; a long header shortened.
std::string FoundColumns(const std::vector<std::string>& fields, std::size_t count) {
    constexpr std::size_t kMostShown = 12;
    std::string found;
    for (std::size_t i = 0; i < fields.size() && i < kMostShown; ++i) {
        if (i > 0) found += ", ";
        found += '"';
        found += ShownText(fields[i], kShowAll);
        found += '"';
    }
    if (count > kMostShown) found += " and " + std::to_string(count - kMostShown) + " more";
    return found;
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
    if (line_ == 1) {
        if (buffer_.starts_with(kByteOrderMark)) buffer_.erase(0, kByteOrderMark.size());
        separator_ = HeaderSeparator(buffer_);
        csv_set_delim(&parser_, static_cast<unsigned char>(separator_));
    }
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
    // The column named `wanted`, or for an entry's (`field`) `wanted` and a unit of its quantity
    // after an underscore ("elevation_m"), whose unit then goes into `unit`.
    const auto find = [&](const std::string& wanted, const EntryField* field,
                          std::string_view* unit) {
        int& column = columns_[next++];
        column = -1;
        for (std::size_t i = 0; i < header.fields.size(); ++i) {
            const std::string name = Lowered(Trimmed(header.fields[i]));
            std::optional<std::string_view> named;
            if (name == wanted) {
                named = std::string_view();
            } else if (field != nullptr && name.size() > wanted.size() + 1 &&
                       name.starts_with(wanted) && name[wanted.size()] == '_') {
                named = UnitNamed(*field, std::string_view(name).substr(wanted.size() + 1));
            }
            if (!named) continue;
            if (column >= 0) {
                Refuse(header.line,
                       "the header row names the column " + wanted + " twice (columns " +
                           std::to_string(column + 1) + " and " + std::to_string(i + 1) + ", \"" +
                           ShownText(Trimmed(header.fields[static_cast<std::size_t>(column)]),
                                     kShowAll) +
                           "\" and \"" + ShownText(Trimmed(header.fields[i]), kShowAll) +
                           "\"); name each column once");
            }
            column = int(i);
            if (unit != nullptr) *unit = *named;
        }
        if (column < 0) missing += missing.empty() ? wanted : ", " + wanted;
    };
    find(kSiteColumn, nullptr, nullptr);
    for (std::size_t i = 0; i < std::size(kEntryFields); ++i) {
        find(SiteListColumn(kEntryFields[i]), &kEntryFields[i], &headerUnits_[i]);
    }
    for (std::size_t i = 0; i < header.fields.size(); ++i) {
        if (Lowered(Trimmed(header.fields[i])) != kBoardsColumn) continue;
        if (boardsColumn_ >= 0) {
            Refuse(header.line, std::string("the header row names the column ") + kBoardsColumn +
                                    " twice (columns " + std::to_string(boardsColumn_ + 1) +
                                    " and " + std::to_string(i + 1) + "); name each column once");
        }
        boardsColumn_ = int(i);
    }
    if (missing.empty()) return;
    std::string message = "the header row lacks the column";
    message += missing.find(',') == std::string::npos ? " " : "s ";
    message += missing + "; it names " + FoundColumns(header.fields, header.fieldCount);
    if (separator_ != ',') {
        message += separator_ == ';' ? " (read as separated by semicolons)"
                                     : " (read as separated by tabs)";
    } else if (header.fieldCount == 1) {
        message += ", one column: separate the columns by commas, semicolons or tabs";
    }
    Refuse(header.line, message + ". A site list's header names " + kWantedColumns);
}

UnitSystem SiteListReader::HeaderUnits() const {
    EntryTexts named;
    for (std::size_t i = 0; i < std::size(kEntryFields); ++i) {
        if (headerUnits_[i].empty()) continue;
        // A number in that unit: SystemOfEntries asks only for its unit.
        named.*kEntryFields[i].text = std::string(headerUnits_[i]).insert(0, 1, '1');
    }
    return SystemOfEntries(named);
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
    for (std::size_t i = 0; i < std::size(kEntryFields); ++i) {
        const EntryField& field = kEntryFields[i];
        std::string& typed = row.typed.*field.text;
        typed = record.fields[static_cast<std::size_t>(columns_[i + 1])];
        // A number without a unit in a column whose header names one has that unit; a text that
        // is no number is left as it is, for its fault to quote.
        const std::string_view unit = headerUnits_[i];
        const std::string_view text = Trimmed(typed);
        if (unit.empty() || text.empty() || !SplitUnit(typed, field).unit.empty()) continue;
        if ((text.back() >= '0' && text.back() <= '9') || text.back() == '.') {
            typed = std::string(text) + " " + std::string(unit);
        }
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
