#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velmarq::designer {

// Appends `text` as a JSON string, quoted and escaped as nlohmann-json's dump writes it with
// error_handler_t::replace and without ensure_ascii: '"', '\\' and the control characters
// escaped ("\n", "\u0001"), everything else as it is, and every ill-formed UTF-8 sequence
// replaced by U+FFFD, so that a site list in another encoding cannot stop the run.
void AppendJsonString(std::string& out, std::string_view text);

// JSON text written straight into a string, value by value, laid out as velmarq-design writes
// it. With an indent, each member of an object and each item of a list of lines stands on a line
// of its own, indented by `indent` blanks a level, and an array of numbers on one line, ", "
// between them; without one (a negative indent), everything is on one line with no blank.
// Numbers are written in their shortest round-trip form (number_text.h) and a number that is not
// finite as null, as JSON has no infinity or NaN. The caller opens and closes what it writes
// in order; a member is Key followed by one value.
class JsonText {
  public:
    enum class Layout { Numbers, Lines };

    JsonText(std::string& out, int indent) : out_(out), indent_(indent) {}

    void BeginObject() { Open('{', true, Layout::Lines); }
    void EndObject() { Close('}'); }
    void BeginArray(Layout layout) { Open('[', false, layout); }
    void EndArray() { Close(']'); }

    // The key of the next value, in an object.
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

    std::string& out_;
    int indent_;
    int depth_ = 0;
    Level levels_[kDeepest];
};

}  // namespace velmarq::designer
