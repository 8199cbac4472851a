// Writing JSON without building it first. nlohmann-json serialises only a json value it holds, so
// each row would be built as a tree, escaped and destroyed again, which cost a sweep some
// fourteen times its CSV; here the writers append their values straight into the output. What
// is subtle is kept nlohmann's own: a string that is not well-formed UTF-8 goes through its
// serialiser, so that every bad sequence is replaced exactly as it replaces it.
#include "designer/outputs/json_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "designer/text/number_text.h"

namespace velmarq::designer {

namespace {

// The length of the well-formed UTF-8 sequence at the start of `text` (Unicode's table 3-7), or
// 0 when it starts with a byte that no such sequence can.
std::size_t Utf8SequenceLength(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    unsigned char low = 0x80;  // the range of the second byte; the later ones are 80 to BF
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // no overlong form
        if (lead == 0xED) high = 0x9F;  // no surrogate
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;   // no overlong form
        if (lead == 0xF4) high = 0x8F;  // nothing beyond U+10FFFF
    } else {
        return 0;
    }
    if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    }
    return length;
}

// Whether `c` stands in a JSON string as it is, and alone.
bool IsPlainAscii(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte < 0x80 && byte != '"' && byte != '\\';
}

// Whether every byte of `text` is IsPlainAscii. Nearly every string of a row is, and they are
// most of its bytes, so eight are looked at a time: a byte below 0x20 or equal to a quote or a
// backslash sets its high bit in `odd` (the bit tricks find whether any byte of a word is below
// a bound or zero; they may mark more bytes after the first, which does not matter here).
bool IsPlainAscii(std::string_view text) {
    constexpr std::uint64_t kOnes = 0x0101010101010101;
    constexpr std::uint64_t kHighBits = 0x8080808080808080;
    const auto below = [](std::uint64_t word, std::uint64_t bound) {
        return (word - kOnes * bound) & ~word;
    };
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, text.data() + i, 8);
        const std::uint64_t odd = below(word, 0x20) | below(word ^ (kOnes * '"'), 1) |
                                  below(word ^ (kOnes * '\\'), 1) | word;
        if ((odd & kHighBits) != 0) return false;
    }
    for (; i < text.size(); ++i) {
        if (!IsPlainAscii(text[i])) return false;
    }
    return true;
}

bool IsWellFormedUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        const std::size_t length = Utf8SequenceLength(text.substr(i));
        if (length == 0) return false;
        i += length;
    }
    return true;
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view text) {
    if (IsPlainAscii(text)) {
        out += '"';
        out += text;
        out += '"';
        return;
    }
    std::size_t plain = 0;  // the bytes before it stand as they are
    while (IsPlainAscii(text[plain])) ++plain;
    if (!IsWellFormedUtf8(text.substr(plain))) {
        out += nlohmann::json(std::string(text))
                   .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        return;
    }
    constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    std::size_t from = 0;  // the first byte not yet appended
    for (std::size_t i = plain; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;  // multi-byte sequences too
        out.append(text, from, i - from);
        from = i + 1;
        out += '\\';
        switch (c) {
            case '"':
            case '\\':
                out += static_cast<char>(c);
                break;
            case '\b':
                out += 'b';
                break;
            case '\f':
                out += 'f';
                break;
            case '\n':
                out += 'n';
                break;
            case '\r':
                out += 'r';
                break;
            case '\t':
                out += 't';
                break;
            default:
                out += "u00";
                out += kHex[c >> 4];
                out += kHex[c & 0xF];
                break;
        }
    }
    out.append(text, from);
    out += '"';
}

void JsonText::Grow(std::size_t size) {
    buffer_.resize(std::max(end_ + size, buffer_.size() * 2 + 1024));
}

void JsonText::Put(std::string_view text) {
    std::memcpy(Room(text.size()), text.data(), text.size());
    end_ += text.size();
}

void JsonText::Open(char bracket, bool object, Layout layout) {
    BeforeValue();
    if (depth_ == kDeepest) throw std::logic_error("JSON nested deeper than the writer allows");
    Put(bracket);
    levels_[depth_++] = Level{object, layout, true};
}

void JsonText::Close(char bracket) {
    const Level closed = levels_[--depth_];
    if (!closed.empty && closed.layout == Layout::Lines) NewLine(depth_);
    Put(bracket);
}

void JsonText::Number(double value) {
    BeforeValue();
    if (!std::isfinite(value)) {
        Put("null");
        return;
    }
    end_ += shortest_.Write(Room(kShortestChars), value);
}

void JsonText::Integer(std::uint64_t value) {
    BeforeValue();
    constexpr std::size_t kDigits = 20;  // of the largest 64-bit number
    char* at = Room(kDigits);
    end_ = static_cast<std::size_t>(std::to_chars(at, at + kDigits, value).ptr - buffer_.data());
}

void JsonText::Bool(bool value) {
    BeforeValue();
    Put(value ? "true" : "false");
}

void JsonText::Null() {
    BeforeValue();
    Put("null");
}

void JsonText::String(std::string_view text) {
    BeforeValue();
    if (IsPlainAscii(text)) {
        char* at = Room(text.size() + 2);
        *at = '"';
        std::memcpy(at + 1, text.data(), text.size());
        at[text.size() + 1] = '"';
        end_ += text.size() + 2;
        return;
    }
    std::string escaped;
    AppendJsonString(escaped, text);
    Put(escaped);
}

}  // namespace velmarq::designer
