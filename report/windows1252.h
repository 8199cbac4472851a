#pragma once

#include <string>
#include <string_view>

namespace velmarq {

// Encodes UTF-8 text in Windows-1252, the 8-bit code page of the report file: one byte per
// character, '?' for a character the code page lacks and for each malformed UTF-8 sequence.
std::string EncodeWindows1252(std::string_view utf8);

}  // namespace velmarq
