#pragma once

#include <optional>
#include <string_view>

#include "core/fault.h"

namespace velmarq {

// Converts the text of an entry to the nearest double, the same on every locale.
//
// Accepted: blanks (spaces, tabs) around the number; an optional sign '+' or '-'; digits with an
// optional point and fraction (at least one digit in all); an optional exponent 'e' or 'E' with
// optional sign and at least one digit. Anything else, the empty text included, throws a
// DesignFault of kind ConversionFailure that names `label`. A magnitude beyond the range of a
// double throws an Overflow; one below the smallest subnormal becomes a zero of its sign.
double ParseEntry(std::string_view text, std::string_view label);

// The same conversion without exceptions: the value, or the kind of fault that ParseEntry throws.
struct ConvertedEntry {
    double value = 0;
    std::optional<FaultKind> fault;
};
ConvertedEntry ConvertEntry(std::string_view text);

// `text` without the blanks (spaces, tabs) around it, as an entry is read: the one trimming of
// typed text that the entries, the command line's values and its files share.
std::string_view TrimmedBlanks(std::string_view text);

}  // namespace velmarq
