#pragma once

#include <string>
#include <string_view>

namespace velmarq::designer {

// Appends `field` to a CSV row as RFC 4180 has it: quoted only when it holds a comma, a quote or
// a line break, its quotes doubled. libcsv's writer quotes every field, numbers included, which
// doubles the bytes of a million-row sweep for nothing, so the few lines of quoting are written
// here, once for every CSV the designer writes.
//
// A text that a spreadsheet would run as a formula (one that begins with =, +, -, @, a tab or a
// carriage return and is not simply a number) is written with a leading ', as spreadsheet users
// write such a text themselves: a site named =HYPERLINK(...) stays a name. Numbers are written
// by the callers, never through here, and stay numbers.
void AppendCsvField(std::string& out, std::string_view field);

}  // namespace velmarq::designer
