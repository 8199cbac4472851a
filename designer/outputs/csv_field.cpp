#include "designer/outputs/csv_field.h"

#include <charconv>
#include <system_error>

#include "core/shown_text.h"

namespace velmarq::designer {

namespace {

// Whether a spreadsheet that opens the file would take `field` for a formula: it begins with one
// of the characters that start one (a tab or a carriage return hides the rest), and it is not
// simply a number such as "-300", which stays a number.
bool ReadAsFormula(std::string_view field) {
    if (field.empty() ||
        std::string_view("=+-@\t\r").find(field.front()) == std::string_view::npos) {
        return false;
    }
    double number = 0;
    const char* end = field.data() + field.size();
    const auto [ptr, error] = std::from_chars(field.data(), end, number);
    return !(error == std::errc{} && ptr == end);
}

// Whether `field` is plain ASCII without a backslash, which shows as itself: most fields are.
bool ShowsAsItself(std::string_view field) {
    bool plain = true;
    for (const char c : field) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7F || c == '\\') plain = false;
    }
    return plain;
}

// `field`, which does not show as itself, as the CSV shows it: ShownText's escapes, and for a
// message its own escapes kept. In a shown text every backslash either stands doubled for one of
// the text or leads an escape, so undoing the doubling from the left gives the message's
// backslashes back and nothing else.
std::string ShownField(std::string_view field, CsvText kind) {
    std::string shown = ShownText(field, kShowAll);
    if (kind == CsvText::FromOutside) return shown;
    std::string kept;
    kept.reserve(shown.size());
    for (std::size_t i = 0; i < shown.size(); ++i) {
        kept += shown[i];
        if (shown[i] == '\\' && i + 1 < shown.size() && shown[i + 1] == '\\') ++i;
    }
    return kept;
}

}  // namespace

void AppendCsvField(std::string& out, std::string_view field, CsvText kind) {
    // A plain field is appended from where it is, with no copy of its own.
    const bool plain = ShowsAsItself(field);
    const std::string escaped = plain ? std::string() : ShownField(field, kind);
    const std::string_view shown = plain ? field : std::string_view(escaped);
    const bool formula = ReadAsFormula(shown);
    if (shown.find_first_of(",\"") == std::string_view::npos) {
        if (formula) out += '\'';
        out += shown;
        return;
    }
    out += '"';
    if (formula) out += '\'';
    for (const char c : shown) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

}  // namespace velmarq::designer
