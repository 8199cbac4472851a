#include "designer/entries/stock_file.h"

#include <ios>
#include <set>
#include <string_view>

#include "core/shown_text.h"
#include "designer/entries/ohms_text.h"

namespace velmarq::designer {

namespace {

constexpr std::string_view kByteOrderMark = "\xef\xbb\xbf";

enum class LineRead { Line, TooLong, End };

// Reads one line into `line`: to LF, CR LF or a lone CR, as a site list's lines end. Stops at the
// first byte beyond `most`, so that a file of one endless line (/dev/zero, a 2 GB file without a
// line end) is refused at once and costs no memory.
LineRead NextLine(std::istream& in, std::string& line, std::size_t most) {
    using Traits = std::istream::traits_type;
    line.clear();
    bool any = false;
    for (int c = in.get(); c != Traits::eof(); c = in.get()) {
        any = true;
        if (c == '\n') return LineRead::Line;
        if (c == '\r') {
            if (in.peek() == '\n') in.get();
            return LineRead::Line;
        }
        if (line.size() == most) return LineRead::TooLong;
        line += static_cast<char>(c);
    }
    return any ? LineRead::Line : LineRead::End;
}

// Gives the stream back its own exception mask.
class ExceptionsRestored {
  public:
    explicit ExceptionsRestored(std::istream& in) : in_(in), mask_(in.exceptions()) {}
    ~ExceptionsRestored() { in_.exceptions(mask_); }
    ExceptionsRestored(const ExceptionsRestored&) = delete;
    ExceptionsRestored& operator=(const ExceptionsRestored&) = delete;

  private:
    std::istream& in_;
    std::ios::iostate mask_;
};

}  // namespace

std::vector<double> ReadStock(std::istream& in, const std::string& name) {
    const std::string shownName = ShownText(name, kShowAll);
    // Each value once: a drawer's list may name a value twice, and the limit counts values.
    std::set<double> values;
    std::string line;
    // std::filebuf throws when a read fails, with the system's reason; the stream passes that on
    // only when asked to.
    const ExceptionsRestored restored(in);
    in.exceptions(in.exceptions() | std::ios::badbit);
    for (std::size_t number = 1;; ++number) {
        // A byte-order mark before the first line is not part of it.
        const std::size_t most = kLongestStockLine + (number == 1 ? kByteOrderMark.size() : 0);
        const std::string where = shownName + ':' + std::to_string(number) + ": ";
        LineRead read = LineRead::End;
        try {
            read = NextLine(in, line, most);
        } catch (const std::ios_base::failure& error) {
            // A read that fails is no end of the file, and the part of a line read no line.
            throw StockError(where +
                             "the file could not be read further: " + error.code().message());
        }
        if (read == LineRead::End) break;
        if (number > kMostStockLines) {
            throw StockError(where + "more than " + std::to_string(kMostStockLines) +
                             " lines; a stock file lists the values of a drawer of parts");
        }
        if (number == 1 && line.starts_with(kByteOrderMark)) line.erase(0, kByteOrderMark.size());
        if (read == LineRead::TooLong || line.size() > kLongestStockLine) {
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
        values.insert(*reading.ohms);
        if (values.size() > kMostStockValues) {
            throw StockError(where + "more than " + std::to_string(kMostStockValues) +
                             " different values; a stock file lists the values of a drawer of "
                             "parts");
        }
    }
    if (values.empty()) {
        throw StockError(shownName + ": no values; give one value in ohms a line, such as 3400");
    }
    return {values.begin(), values.end()};
}

}  // namespace velmarq::designer
