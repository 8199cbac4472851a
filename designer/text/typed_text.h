#pragma once

#include <algorithm>
#include <cctype>
#include <string_view>

#include "core/entry_conversion.h"

namespace velmarq::designer {

// What a user typed into an option's value, read leniently: blanks around it dropped (as an
// entry's are, TrimmedBlanks), names matched in any case ("R3b" as "r3b", "hPa" as "HPA").

using velmarq::TrimmedBlanks;

inline bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Whether `text` ends with `tail`, letters in any case: a file's extension, a unit.
inline bool EndsWithSameName(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && SameName(text.substr(text.size() - tail.size()), tail);
}

}  // namespace velmarq::designer
