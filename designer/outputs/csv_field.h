#pragma once

#include <string>
#include <string_view>

namespace velmarq::designer {

// What a CSV text field holds, for how its characters are shown.
enum class CsvText {
    // Text from outside the program, a site's name or an entry as typed: shown as every message
    // and the text output show it (core/shown_text.h), a backslash doubled and every control
    // character, format character and byte of bad UTF-8 an escape (\u001B, \u202E, \0, \xFF).
    FromOutside,
    // The program's own message (an error, a warning): the texts it quotes have been shown so
    // already, so its backslashes are those escapes' and stay; anything hidden left in it is
    // escaped all the same.
    Message,
};

// Appends `field` to a CSV row as RFC 4180 has it: quoted only when it holds a comma or a quote,
// its quotes doubled. No field holds a line break or any other control character, shown as
// above, so `cat` of the file cannot move the cursor or retitle the terminal, and a reader
// splitting lines gets one row a line. libcsv's writer quotes every field, numbers included,
// which doubles the bytes of a million-row sweep for nothing, so the few lines of quoting are
// written here, once for every CSV the designer writes.
//
// A text that a spreadsheet would run as a formula (one that begins with =, +, -, @, a tab or a
// carriage return and is not simply a number) is written with a leading ', as spreadsheet users
// write such a text themselves: a site named =HYPERLINK(...) stays a name. Numbers are written
// by the callers, never through here, and stay numbers.
void AppendCsvField(std::string& out, std::string_view field, CsvText kind = CsvText::FromOutside);

}  // namespace velmarq::designer
