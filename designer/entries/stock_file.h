#pragma once

#include <istream>
#include <stdexcept>
#include <string>
#include <vector>

namespace velmarq::designer {

// A stock file that cannot be used, with a message that names the file (and the line): the
// file's text shown escaped (core/shown_text.h).
class StockError : public std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The most a stock file holds: a drawer of parts, not a catalogue. The search over three parts
// grows with the square of the values; a whole E192 set from 1 ohm to 10 megohm has 1345.
inline constexpr std::size_t kMostStockValues = 2000;
inline constexpr std::size_t kMostStockLines = 100'000;
inline constexpr std::size_t kLongestStockLine = 200;  // bytes, the line end not counted

// The values of a stock file, one a line in ohms in the notations of ohms_text.h; '#' starts a
// comment to the end of the line, blank lines and a UTF-8 byte-order mark are passed over, and
// lines may end in LF, CR LF or CR. Returns the values ascending, each once (the limit counts
// different values). Throws StockError for the first line that holds no value in ohms
// ("NAME:LINE: ..."), for a file beyond the limits above, as soon as the line that goes beyond
// one is read, and for a file that holds no value at all. `name` is how the messages call the
// file.
std::vector<double> ReadStock(std::istream& in, const std::string& name);

}  // namespace velmarq::designer
