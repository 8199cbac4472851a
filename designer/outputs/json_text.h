#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "designer/text/number_text.h"

namespace velmarq::designer {

// Appends `text` as a JSON string, quoted and escaped as nlohmann-json's dump writes it with
// error_handler_t::replace and without ensure_ascii: '"', '\\' and the control characters
// escaped ("\n", "\u0001"), everything else as it is, and every ill-formed UTF-8 sequence
// replaced by U+FFFD, so that a site list in another encoding cannot stop the run.
void AppendJsonString(std::string& out, std::string_view text);

// Whether `key` can be written as a JSON key as it is: printable ASCII without '"' or '\\'.
constexpr bool IsPlainJsonKey(std::string_view key) {
    for (const char c : key) {
        if (c < 0x20 || c > 0x7E || c == '"' || c == '\\') return false;
    }
    return true;
}

// JSON text written straight into a buffer of its own, value by value, laid out as
// velmarq-design writes it. With an indent, each member of an object and each item of a list of
// lines stands on a line of its own, indented by `indent` blanks a level, and an array of numbers
// on one line, ", " between them; without one (a negative indent), everything is on one line with
// no blank. Numbers are written in their shortest round-trip form (number_text.h) and a number
// that is not finite as null, as JSON has no infinity or NaN. The caller opens and closes what it
// writes in order; a member is Key followed by one value. A writer keeps one JsonText for all its
// rows, so that the buffer is made once: Clear starts the next row.
class JsonText {
  public:
    enum class Layout { Numbers, Lines };

    explicit JsonText(int indent) : indent_(indent) {}

    void Clear() {
        end_ = 0;
        depth_ = 0;
    }
    std::string_view Text() const { return {buffer_.data(), end_}; }

    void BeginObject() { Open('{', true, Layout::Lines); }
    void EndObject() { Close('}'); }
    void BeginArray(Layout layout) { Open('[', false, layout); }
    void EndArray() { Close(']'); }

    // The key of the next value, in an object: one of the program's own names, plain ASCII that
    // needs no escape (IsPlainJsonKey), so that it is written as it is.
    void Key(std::string_view key);

    void Number(double value);
    void Integer(std::uint64_t value);
    void Bool(bool value);
    void Null();
    void String(std::string_view text);

  private:
    struct Level {
        bool object = false;
        Layout layout = Layout::Lines;
        bool empty = true;
    };
    static constexpr int kDeepest = 8;

    void Open(char bracket, bool object, Layout layout);
    void Close(char bracket);
    void BeforeValue();  // the separator and the line of an array's item
    void NewLine(int level);

    // Room for `size` more bytes at the end; the buffer only ever grows.
    char* Room(std::size_t size) {
        if (buffer_.size() - end_ < size) Grow(size);
        return buffer_.data() + end_;
    }
    void Grow(std::size_t size);
    void Put(char c) {
        *Room(1) = c;
        ++end_;
    }
    void Put(std::string_view text);

    std::string buffer_;  // its size is its room; the text is the first end_ bytes
    std::size_t end_ = 0;
    int indent_;
    int depth_ = 0;
    Level levels_[kDeepest];
    ShortestForms shortest_;
};

inline void JsonText::NewLine(int level) {
    if (indent_ < 0) return;
    const std::size_t blanks = static_cast<std::size_t>(indent_) * static_cast<std::size_t>(level);
    char* at = Room(1 + blanks);
    *at = '\n';
    std::memset(at + 1, ' ', blanks);
    end_ += 1 + blanks;
}

inline void JsonText::Key(std::string_view key) {
    Level& object = levels_[depth_ - 1];
    const bool first = object.empty;
    object.empty = false;
    if (indent_ >= 0) {
        if (!first) Put(',');
        NewLine(depth_);
    }
    // One of the program's own names: nothing in it to escape.
    char* at = Room(key.size() + 4);
    if (indent_ < 0 && !first) *at++ = ',';
    *at++ = '"';
    std::memcpy(at, key.data(), key.size());
    at += key.size();
    *at++ = '"';
    *at++ = ':';
    if (indent_ >= 0) *at++ = ' ';
    end_ = static_cast<std::size_t>(at - buffer_.data());
}

inline void JsonText::BeforeValue() {
    if (depth_ == 0 || levels_[depth_ - 1].object) return;  // a member's value follows its key
    Level& array = levels_[depth_ - 1];
    if (!array.empty) {
        Put(',');
        if (array.layout == Layout::Numbers && indent_ >= 0) Put(' ');
    }
    array.empty = false;
    if (array.layout == Layout::Lines) NewLine(depth_);
}

}  // namespace velmarq::designer
