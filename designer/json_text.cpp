// Writing JSON without building it first. nlohmann-json serialises only a json value it holds, so
// each row would be built as a tree, escaped and destroyed again, which cost a sweep some
// fourteen times its CSV; here the writers append their values straight into the output. What
// is subtle is kept nlohmann's own: a string that is not well-formed UTF-8 goes through its
// serialiser, so that every bad sequence is replaced exactly as it replaces it.
#include "designer/json_text.h"

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "designer/number_text.h"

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
    if (!IsWellFormedUtf8(text)) {
        out += nlohmann::json(std::string(text))
                   .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        return;
    }
    constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    std::size_t plain = 0;  // the start of the bytes not yet appended, which need no escape
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(text, plain, i - plain);
        plain = i + 1;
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
    out.append(text, plain);
    out += '"';
}

void JsonText::Open(char bracket, bool object, Layout layout) {
    BeforeValue();
    if (depth_ == kDeepest) throw std::logic_error("JSON nested deeper than the writer allows");
    out_ += bracket;
    levels_[depth_++] = Level{object, layout, true};
}

void JsonText::Close(char bracket) {
    const Level closed = levels_[--depth_];
    if (!closed.empty && closed.layout == Layout::Lines) NewLine(depth_);
    out_ += bracket;
}

void JsonText::NewLine(int level) {
    if (indent_ < 0) return;
    out_ += '\n';
    out_.append(static_cast<std::size_t>(indent_) * static_cast<std::size_t>(level), ' ');
}

void JsonText::Key(std::string_view key) {
    Level& object = levels_[depth_ - 1];
    if (!object.empty) out_ += ',';
    object.empty = false;
    NewLine(depth_);
    AppendJsonString(out_, key);
    out_ += indent_ < 0 ? ":" : ": ";
}

void JsonText::BeforeValue() {
    if (depth_ == 0 || levels_[depth_ - 1].object) return;  // a member's value follows its key
    Level& array = levels_[depth_ - 1];
    if (!array.empty) {
        out_ += ',';
        if (array.layout == Layout::Numbers && indent_ >= 0) out_ += ' ';
    }
    array.empty = false;
    if (array.layout == Layout::Lines) NewLine(depth_);
}

void JsonText::Number(double value) {
    BeforeValue();
    if (std::isfinite(value)) {
        AppendShortest(out_, value);
    } else {
        out_ += "null";
    }
}

void JsonText::Integer(std::uint64_t value) {
    BeforeValue();
    char buffer[24];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
    out_.append(buffer, written.ptr);
}

void JsonText::Bool(bool value) {
    BeforeValue();
    out_ += value ? "true" : "false";
}

void JsonText::Null() {
    BeforeValue();
    out_ += "null";
}

void JsonText::String(std::string_view text) {
    BeforeValue();
    AppendJsonString(out_, text);
}

}  // namespace velmarq::designer
