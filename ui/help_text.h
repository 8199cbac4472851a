#pragma once

#include <string_view>

namespace velmarq {

// What Help shows in the results box: four paragraphs with an empty line between each two.
// Both programs show it as it stands, naming Velmarq20.
inline constexpr std::string_view kHelpText =
    "Generate_Report puts 'Output.txt' in the same folder (or desktop) "
    "that Velmarq20 resides."
    "\r\n\r\n"
    "Report_Header allows  you to put a header on the report."
    "\r\n\r\n"
    "R4 + R9 + R8 = 10K."
    "\r\n\r\n"
    "Theoretical calculation is a little off, R3 and R4 values reported are adjusted slightly to "
    "fit experimental evidence.";

}  // namespace velmarq
