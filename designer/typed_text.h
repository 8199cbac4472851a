#pragma once

#include <algorithm>
#include <cctype>
#include <string_view>

namespace velmarq::designer {

// What a user typed into an option's value, read leniently: blanks around it dropped, names
// matched in any case ("R3b" as "r3b", "hPa" as "HPA").

inline std::string_view TrimmedBlanks(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
        text.remove_prefix(1);
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
        text.remove_suffix(1);
    }
    return text;
}

inline bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace velmarq::designer
