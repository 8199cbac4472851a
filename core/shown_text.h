#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velmarq {

// How a message shows text that came from outside the program (an entry as typed, a folder
// name): as typed, but with every character that could hide or disguise what is there made
// visible, and, when asked, shortened so that the message stays readable.
//
// Shown as an escape:
//   NUL                                          \0
//   a backslash                                  \\   (so that an escape cannot be faked)
//   other controls (C0, DEL, C1), line and paragraph separators, and format characters
//   (Unicode category Cf: bidirectional controls such as U+202E, zero-width characters such as
//   U+200B, U+FEFF, ...)                         \uXXXX, or \UXXXXXXXX beyond U+FFFF
//   a byte that is not part of valid UTF-8       \xNN
// A text longer than `keep` characters is shown as its first and its last keep / 2 characters
// with an ellipsis (U+2026) between them.
//
// It knows nothing of any window toolkit: callers still show the result as plain text.
inline constexpr std::size_t kShownEntryCharacters = 64;
inline constexpr std::size_t kShowAll = static_cast<std::size_t>(-1);

std::string ShownText(std::string_view utf8, std::size_t keep = kShownEntryCharacters);

// Whether a character is one that ShownText writes as an escape.
bool IsHiddenCharacter(char32_t c);

}  // namespace velmarq
