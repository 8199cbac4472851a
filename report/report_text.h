#pragma once

#include <string>
#include <string_view>

#include "core/entry_texts.h"

namespace velmarq {

// The report: the header as stored (no separator after it, so "Elev = " continues its last
// line), the five entries as typed under their report labels, an empty line, and the whole text
// of the results box. Line breaks are CR LF; the text stays UTF-8 until it is encoded for the
// file. Whatever the texts hold, the report's only CR and LF are its CR LF line breaks and it
// holds no NUL: a lone CR or LF in the header or the results box becomes CR LF, a line break
// in an entry becomes a space, a NUL becomes '?'. The report never reads the design state: the
// results box is its only source.
std::string BuildReportText(std::string_view header, const EntryTexts& entries,
                            std::string_view resultsBox);

}  // namespace velmarq
