#include "report/report_text.h"

namespace velmarq {

namespace {

// A file line ends only in CR LF and holds no NUL, whatever reached the boxes: the results box
// and the header are several lines by design, so a lone CR or LF in them is a line break and
// becomes CR LF; an entry is one line, so a line break in it (CR LF, CR or LF) becomes one
// space, as it does when pasted into the window. A NUL becomes '?', as a character the code
// page lacks does.
std::string WithLineBreaksAs(std::string_view text, std::string_view lineBreak) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            out += lineBreak;
        } else {
            out += c == '\0' ? '?' : c;
        }
    }
    return out;
}

std::string MultiLine(std::string_view text) { return WithLineBreaksAs(text, "\r\n"); }
std::string OneLine(std::string_view text) { return WithLineBreaksAs(text, " "); }

}  // namespace

std::string BuildReportText(std::string_view header, const EntryTexts& entries,
                            std::string_view resultsBox) {
    struct Line {
        std::string_view label;
        const std::string& entry;
    };
    const Line lines[] = {
        {"Elev = ", entries.Elevation}, {"LoBaro = ", entries.LoBaro},
        {"HiBaro = ", entries.HiBaro},  {"LoVolts = ", entries.LoVolt},
        {"HiVolts = ", entries.HiVolt},
    };
    std::string text = MultiLine(header);
    for (const Line& line : lines) {
        text += line.label;
        text += OneLine(line.entry);
        text += "\r\n";
    }
    text += "\r\n";
    text += MultiLine(resultsBox);
    return text;
}

}  // namespace velmarq
