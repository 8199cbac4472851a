#include "designer/outputs/csv_field.h"

#include <charconv>
#include <system_error>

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

}  // namespace

void AppendCsvField(std::string& out, std::string_view field) {
    const bool formula = ReadAsFormula(field);
    if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
        if (formula) out += '\'';
        out += field;
        return;
    }
    out += '"';
    if (formula) out += '\'';
    for (const char c : field) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

}  // namespace velmarq::designer
