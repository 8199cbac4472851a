#pragma once

#include <bit>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace velmarq::designer {

// Room for a double's shortest form: the longest, "-2.2250738585072014e-308", has 24 characters.
inline constexpr std::size_t kShortestChars = 32;

// Appends `value` in its shortest form that reads back to the same bits ("0.1", "1e-05",
// "3420.4751068"); every number that the designer writes for a script goes through here.
inline void AppendShortest(std::string& out, double value) {
    char buffer[kShortestChars];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, written.ptr);
}

inline std::string Shortest(double value) {
    std::string text;
    AppendShortest(text, value);
    return text;
}

// The shortest forms of the numbers written last, kept so that writing one again is a copy: a
// sweep writes many of the same numbers row after row (the entries that do not vary and what
// follows from them alone, each often twice in a row), and the shortest form of a double costs
// some twenty times the look-up. A writer keeps one for its whole run.
class ShortestForms {
  public:
    // Writes the shortest form of `value` at `at`, which has room for kShortestChars, and
    // returns how many characters it took.
    std::size_t Write(char* at, double value) {
        const auto bits = std::bit_cast<std::uint64_t>(value);
        Form& form = forms_[(bits * 0x9E3779B97F4A7C15) >> (64 - kSlotBits)];
        if (form.size == 0 || form.bits != bits) {
            form.bits = bits;
            form.size = static_cast<unsigned char>(
                std::to_chars(form.text, form.text + sizeof form.text, value).ptr - form.text);
        }
        std::memcpy(at, form.text, sizeof form.text);  // all of it: a copy of known size
        return form.size;
    }

    void Append(std::string& out, double value) {
        char text[kShortestChars];
        out.append(text, Write(text, value));
    }

  private:
    static constexpr int kSlotBits = 8;
    struct Form {
        std::uint64_t bits = 0;
        unsigned char size = 0;  // 0: no number here yet
        char text[24];           // the longest shortest form has 24 characters
    };
    Form forms_[1 << kSlotBits];
};

}  // namespace velmarq::designer
