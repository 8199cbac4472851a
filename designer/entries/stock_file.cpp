#include "designer/entries/stock_file.h"

#include <algorithm>

#include "core/shown_text.h"
#include "designer/entries/ohms_text.h"

namespace velmarq::designer {

namespace {

// Reads one line into `line`, keeping no more than kLongestStockLine + 1 bytes of it so that a
// file of one endless line costs no memory; false at the end of the file.
bool NextLine(std::istream& in, std::string& line, bool& tooLong) {
    line.clear();
    tooLong = false;
    bool any = false;
    for (int c = in.get(); c != std::istream::traits_type::eof(); c = in.get()) {
        any = true;
        if (c == '\n') return true;
        if (line.size() <= kLongestStockLine) {
            line += static_cast<char>(c);
        } else {
            tooLong = true;
        }
    }
    return any;
}

}  // namespace

std::vector<double> ReadStock(std::istream& in, const std::string& name) {
    const std::string shownName = ShownText(name, kShowAll);
    std::vector<double> values;
    std::string line;
    bool tooLong = false;
    for (std::size_t number = 1; NextLine(in, line, tooLong); ++number) {
        const std::string where = shownName + ':' + std::to_string(number) + ": ";
        if (number > kMostStockLines) {
            throw StockError(where + "more than " + std::to_string(kMostStockLines) +
                             " lines; a stock file lists the values of a drawer of parts");
        }
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (number == 1 && line.starts_with("\xef\xbb\xbf")) line.erase(0, 3);
        if (tooLong || line.size() > kLongestStockLine) {
            throw StockError(where + "a line longer than " + std::to_string(kLongestStockLine) +
                             " bytes; give one value a line");
        }
        const std::string_view value = std::string_view(line).substr(0, line.find('#'));
        if (value.find_first_not_of(" \t") == std::string_view::npos) continue;
        const OhmsReading reading = ReadOhms(value);
        if (!reading.ohms) {
            const std::size_t first = value.find_first_not_of(" \t");
            const std::size_t last = value.find_last_not_of(" \t");
            throw StockError(where + ShownText(value.substr(first, last - first + 1)) + ": " +
                             reading.problem +
                             "; give one value in ohms a line, such as 3400, "
                             "3k4 or 4R7");
        }
        values.push_back(*reading.ohms);
        if (values.size() > kMostStockValues) {
            throw StockError(where + "more than " + std::to_string(kMostStockValues) +
                             " values; a stock file lists the values of a drawer of parts");
        }
    }
    if (in.bad()) throw StockError(shownName + ": the file could not be read to its end");
    if (values.empty()) {
        throw StockError(shownName + ": no values; give one value in ohms a line, such as 3400");
    }
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    return values;
}

}  // namespace velmarq::designer
